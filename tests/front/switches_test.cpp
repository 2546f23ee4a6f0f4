// The switch pass over the argument slots and the close-up that follows it:
// what each switch sets, which slots it empties, and how a bad player number
// ends the run.
#include "front/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/failure.h"
#include "text/print_items.h"

namespace pixform {
namespace {

// Feeds short argument lists to the switch pass and compares the settings and slots it leaves.
// Arguments are laid out from slot 1 with slot 0 empty, and the same count goes to both calls:
// apply_switches first, which blanks the slots of the switches it takes, then close_up_arguments,
// which moves the rest together. The tests of bad player numbers stop at the first call, since it
// throws. Printed text lands in the shared console buffer, so those tests clear it before each
// case.
ArgumentList list_of(const std::vector<std::string>& arguments)
{
    ArgumentList list;
    for (size_t i = 0; i < arguments.size(); ++i) list.slot[i + 1] = arguments[i];
    return list;
}

void expect_slots(const ArgumentList& list, const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < list.slot.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        // With two arguments, slots 1 and 2 are filled, while slot 0 and those from 3 up must be
        // empty. The range test also keeps arguments[i - 1] within bounds.
        const bool filled = i >= 1 && i <= arguments.size();
        EXPECT_EQ(list.slot[i], filled ? arguments[i - 1] : std::string());
    }
}

void clear_console()
{
    console().bytes.clear();
    console().column = 0;
}

TEST(ApplySwitches, SetsTheSettingsAndClosesUpTheRest)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int16_t player;
        int no_control_files;
        std::string out_dir;
        std::vector<std::string> left;
    };
    // The first row shows the defaults: player 1, no_control_files 0, no folder. /P or /O alone
    // goes back to them, even after an earlier value. A half rounds to the even neighbour, so 8.5
    // passes as 8 and 7.5 becomes 8 too.
    const Case cases[] = {
        {"no switch", {"/X", "UNITS"}, 1, 0, "", {"/X", "UNITS"}},
        {"/O alone", {"/X", "/O", "UNITS"}, 1, 0, "", {"/X", "UNITS"}},
        {"/O alone after /O with a folder", {"/OA", "/O"}, 1, 0, "", {}},
        {"/ODEST", {"/ODEST", "/X"}, 1, 0, "DEST\\", {"/X"}},
        {"/ODEST\\", {"/ODEST\\"}, 1, 0, "DEST\\", {}},
        {"/OD: is the root of the drive", {"/OD:"}, 1, 0, "D:\\", {}},
        {"/OA\\B", {"/OA\\B"}, 1, 0, "A\\B\\", {}},
        {"/OA/B/ ends in a separator already", {"/OA/B/"}, 1, 0, "A/B/", {}},
        {"later /O overrides", {"/OA", "/X", "/OB"}, 1, 0, "B\\", {"/X"}},
        {"/P alone", {"/P3", "/P"}, 1, 0, "", {}},
        {"/P0", {"/P0"}, 0, 0, "", {}},
        {"/P8", {"/P8"}, 8, 0, "", {}},
        {"/PX reads as 0", {"/PX"}, 0, 0, "", {}},
        {"/P8.5 rounds to even", {"/P8.5"}, 8, 0, "", {}},
        {"/P7.5 rounds to even", {"/P7.5"}, 8, 0, "", {}},
        {"/P&H3", {"/P&H3"}, 3, 0, "", {}},
        {"later /P overrides", {"/P2", "/P5"}, 5, 0, "", {}},
        {"/N", {"/X", "/N"}, 1, 1, "", {"/X"}},
        {"/S", {"/S", "/X"}, 1, 0, "", {"/X"}},
        {"/SX, /NX and /Q stay", {"/SX", "/NX", "/Q", "/"}, 1, 0, "", {"/SX", "/NX", "/Q", "/"}},
        {"many switches in any order",
         {"/S", "/X", "UNITS", "/N", "/P3", "/ODEST"},
         3,
         1,
         "DEST\\",
         {"/X", "UNITS"}},
        {"empty arguments from TABs", {"", "/X", "UNITS", ""}, 1, 0, "", {"/X", "UNITS"}},
        {"empty and emptied slots mixed", {"", "", "A", "", "/P2", "B", "/N", ""}, 2, 1, "", {"A", "B"}},
        {"nothing left", {"/S", "", "/N", "/O"}, 1, 1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArgumentList list = list_of(c.arguments);
        Settings settings;
        apply_switches(list, int16_t(c.arguments.size()), settings);
        close_up_arguments(list, int16_t(c.arguments.size()));
        EXPECT_EQ(settings.player, c.player);
        EXPECT_EQ(settings.no_control_files, c.no_control_files);
        EXPECT_EQ(settings.out_dir, c.out_dir);
        // Holds in the rows with /S too: the pass takes /S out of the list but leaves silent at 0.
        EXPECT_EQ(settings.silent, 0);
        expect_slots(list, c.left);
    }
}

TEST(CloseUpArguments, ClosesUpAFullList)
{
    // 100 arguments with switches in slots 1, 60 and 100: each move copies
    // the empty slot 101 into slot 100.
    std::vector<std::string> arguments, left;
    for (int i = 1; i <= 100; ++i) {
        const std::string text = i == 1 ? "/N" : i == 60 ? "/O" : i == 100 ? "/S" : "A" + std::to_string(i);
        arguments.push_back(text);
        if (text[0] == 'A') left.push_back(text);
    }
    ArgumentList list = list_of(arguments);
    Settings settings;
    apply_switches(list, 100, settings);
    close_up_arguments(list, 100);
    // 100 arguments less the three switches; slots 98 and up must then be empty.
    ASSERT_EQ(left.size(), 97u);
    expect_slots(list, left);
}

TEST(ApplySwitches, BadPlayerNumberEndsTheRunAtItsSlot)
{
    const std::string MESSAGE = "Player variable must be 0 - 8\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int silent;
        std::string printed;
        int no_control_files;  // a /N behind the bad slot is never read
    };
    // 8.6 rounds to 9 and so falls outside 0 to 8. The /N of that row stands in front of the bad
    // slot and has already been applied, hence the 1.
    const Case cases[] = {
        {"/P9", {"/X", "/P9", "/N"}, 0, MESSAGE, 0},
        {"/P-1", {"/P-1", "/N"}, 0, MESSAGE, 0},
        {"/P8.6 rounds to 9", {"/N", "/P8.6"}, 0, MESSAGE, 1},
        {"silent", {"/P9", "/N"}, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_console();
        ArgumentList list = list_of(c.arguments);
        Settings settings;
        // Set by hand, as apply_switches does not do it for /S. With it on, the run still ends but
        // prints nothing.
        settings.silent = c.silent;
        EXPECT_THROW(apply_switches(list, int16_t(c.arguments.size()), settings), ProgramEnd);
        EXPECT_EQ(console().bytes, c.printed);
        EXPECT_EQ(settings.no_control_files, c.no_control_files);
    }
    clear_console();
}

// -32769 is one below the 16-bit range, and 32767.5 rounds to the even 32768, one above it. These
// throw Failure and print nothing, unlike a number that fits in 16 bits but is not 0 to 8.
TEST(ApplySwitches, PlayerNumberBeyondSixteenBitsIsAFailure)
{
    for (const char* text : {"/P99999", "/P-32769", "/P32767.5"}) {
        SCOPED_TRACE(text);
        clear_console();
        ArgumentList list = list_of({text});
        Settings settings;
        EXPECT_THROW(apply_switches(list, 1, settings), Failure);
        EXPECT_EQ(console().bytes, "");
    }
}

}  // namespace
}  // namespace pixform
