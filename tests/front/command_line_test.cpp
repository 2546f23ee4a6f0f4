// Reading the command tail into the upper-case line, and splitting the line
// at blanks into numbered argument slots.
#include "front/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixform {
namespace {

using namespace std::string_literals;

TEST(ReadCommandLine, KeepsTheTailUpToCrOrNulInUpperCase)
{
    struct Case {
        const char* name;
        std::string tail;
        std::string line;
    };
    // The s suffix in the NUL row keeps the bytes behind the embedded zero. A plain literal would
    // end at that zero, and the row would pass without testing the cut. The "a to z only" row uses
    // the direct neighbours of both letter ranges (`, {, @ and [) to catch a range that is one too
    // wide.
    const Case cases[] = {
        {"empty tail", "", ""},
        {"spaces only", "    ", ""},
        {"leading spaces skipped", "   /x units", "/X UNITS"},
        {"trailing spaces kept", "/X  ", "/X  "},
        {"a leading TAB is not skipped", "\t/X", "\t/X"},
        {"spaces then TAB", "  \t /X", "\t /X"},
        {"cut at CR", "/x a\rb c", "/X A"},
        {"cut at NUL", "/x a\0b c"s, "/X A"},
        {"CR first", "\r/X", ""},
        {"a to z only are raised", "`az{ AZ@[", "`AZ{ AZ@["},
        {"bytes from 0x80 kept", "\x80\xE4\xFF", "\x80\xE4\xFF"},
        {"other bytes kept", "\"a\tb\"\n", "\"A\tB\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_command_line(c.tail), c.line);
    }
}

TEST(TokenizeCommandLine, SplitsAtRunsOfBlanks)
{
    struct Case {
        const char* name;
        std::string line;
        int maximum;
        // Doubles as the result code: 0 for a line without arguments, -1 for more than the
        // maximum.
        int16_t count;
        std::vector<std::string> arguments;  // slots 1 to count
    };
    // Spaces at either end vanish, but a run of blanks there that holds a TAB separates an empty
    // argument from the rest. In "\t\t/X UNITS \t" the two leading TABs form one separator, as do
    // the last space and TAB, which gives "", "/X", "UNITS", "" and a count of 4. With "\tA" the
    // empty argument makes two, over a maximum of 1.
    const Case cases[] = {
        {"one argument", "/X", 100, 1, {"/X"}},
        {"two arguments", "/X UNITS", 100, 2, {"/X", "UNITS"}},
        {"spaces at both ends and inside", "  /X    UNITS  ", 100, 2, {"/X", "UNITS"}},
        {"TAB separates", "/X\tUNITS", 100, 2, {"/X", "UNITS"}},
        {"TABs and spaces form one separator", "/X \t \t\tUNITS", 100, 2, {"/X", "UNITS"}},
        {"TAB at the start", "\t/X", 100, 2, {"", "/X"}},
        {"spaces, then TAB at the start", "   \t/X", 100, 2, {"", "/X"}},
        {"TAB at the end", "/X\t", 100, 2, {"/X", ""}},
        {"TAB at the end, then spaces", "/X\t   ", 100, 2, {"/X", ""}},
        {"TABs at both ends", "\t\t/X UNITS \t", 100, 4, {"", "/X", "UNITS", ""}},
        {"a lone TAB", "\t", 100, 2, {"", ""}},
        {"quotes are ordinary bytes", "\"A B\" C", 100, 3, {"\"A", "B\"", "C"}},
        {"bytes from 0x80 kept", "\xE4 \xFF", 100, 2, {"\xE4", "\xFF"}},
        {"exactly the maximum", "A B", 2, 2, {"A", "B"}},
        {"an empty argument counts toward the maximum", "\tA", 1, -1, {}},
        {"one over the maximum", "A B C", 2, -1, {}},
        {"empty line", "", 100, 0, {}},
        {"spaces only", "     ", 100, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArgumentList list;
        if (c.count <= 0)
            for (std::string& s : list.slot) s = "old";  // must survive a refusal
        // A wrong count ends the whole test, not just this row, so the slot checks below can rely
        // on c.count.
        ASSERT_EQ(tokenize_command_line(c.line, c.maximum, list), c.count);
        if (c.count <= 0) {
            for (const std::string& s : list.slot) EXPECT_EQ(s, "old");
            continue;
        }
        // Walks the whole array, not just the filled part: slot 0 and the slots after the last
        // argument must be empty.
        for (size_t i = 0; i < list.slot.size(); ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            const bool filled = i >= 1 && i <= c.arguments.size();
            // Slots count from 1 and the vector from 0. For "\t/X", slot 1 is "" and slot 2 is
            // "/X". The index is evaluated only when filled is true, so it stays within the
            // vector.
            EXPECT_EQ(list.slot[i], filled ? c.arguments[i - 1] : std::string());
        }
    }
}

TEST(TokenizeCommandLine, AcceptsOneHundredArgumentsAndRefusesOneHundredAndOne)
{
    std::string line = "A1";
    // Each argument carries its own slot number, so a skipped or shifted one shows up at once.
    for (int i = 2; i <= 100; ++i) line += " A" + std::to_string(i);

    ArgumentList list;
    ASSERT_EQ(tokenize_command_line(line, MAX_ARGUMENTS, list), 100);
    EXPECT_EQ(list.slot[0], "");
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(list.slot[size_t(i)], "A" + std::to_string(i));
    // The first slot after the hundredth argument exists and stays empty, so the array needs at
    // least 102 entries.
    EXPECT_EQ(list.slot[101], "");

    ArgumentList refused;
    for (std::string& s : refused.slot) s = "old";
    // The surplus argument is the last on the line, so a tokenizer that stored arguments before
    // finding the excess would already have overwritten "old" in the earlier slots.
    ASSERT_EQ(tokenize_command_line(line + "\tA101", MAX_ARGUMENTS, refused), -1);
    for (const std::string& s : refused.slot) EXPECT_EQ(s, "old");
}

}  // namespace
}  // namespace pixform
