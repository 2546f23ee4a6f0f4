// The built program's front end from the outside: help screen, argument
// limit, switches and dispatch, and the error lines, each run in a scratch
// folder that must come out unchanged, always with exit status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform {
namespace {

using test::ScratchDir;

// Keeps the expected help screen as a table and tests the front end against it in two steps. The
// first test holds each table line to a separately stated length; the second joins the table into
// one string and compares it, or a single error line, or nothing, with what the program prints for
// a list of command lines. Small helpers build the long argument lists and pick out rows that a
// runner would alter. Rows share only the expected strings, since each one runs in a new folder,
// so their order does not matter.
struct HelpLine {
    const char* text;
    // Characters in text without the line ending, stated apart from it so that a lost or doubled
    // blank shows as a mismatch.
    size_t length;
};

// Lines 2, 3 and 5 are this program's own; the others are fixed texts.
const HelpLine HELP_LINES[] = {
    {"PIXFORM Version 1.2 - Age of Empires Graphic Convertion Utility", 63},
    {"Written by the PIXFORM project developers.", 42},
    {"Free software for game modders, provided as is.", 47},
    {"", 0},
    {"Report bugs via README.md", 25},
    {"Please e-mail me with bug-reports, suggestions and comments.", 60},
    {"", 0},
    {"Usage: PIXFORM  {/X | /B | /Ex | /L | /?} <slp_file>[.SLP]", 58},
    {"                <file(s)...> [/O<out_dir>] [/S] [/Px] [/N]", 58},
    {"Commands:", 9},
    {"  /X  Extract all images in <slp_file>", 38},
    {"  /B  Build <slp_file> from <file(s)...>", 40},
    {"  /Ex Extract a specific image by number (x) in <slp_file>", 58},
    {"  /L  List specs for files in <slp_file>", 40},
    {"  /?  Print this help screen", 28},
    {"Switches:", 9},
    {"  /O  Extract files to <out_dir> folder, default is current folder", 66},
    {"  /S  Silent mode", 17},
    {"  /Px Select a player number for marking colors (0-8) (default is 1)", 68},
    {"  /N  No control files (won't create S*.BMPs and C*.TXTs)", 57},
    {"Please refer to the file PIXFORM.TXT for more information.", 58},
};

// Ends each table line with CR LF, the last one too, so an empty entry becomes a bare CR LF. The
// result is compared whole, which makes line endings and blank lines part of the check.
std::string help_screen()
{
    std::string text;
    for (const HelpLine& line : HELP_LINES) text += std::string(line.text) + "\r\n";
    return text;
}

// n must not be negative: the cast to size_t would turn -1 into a huge count and the vector would
// throw.
std::vector<std::string> times(int n, const std::string& argument)
{
    return std::vector<std::string>(size_t(n), argument);
}

// Takes the list by value and appends at the end, so with(times(100, "A"), "/?") is 101 arguments
// with /? as the last.
std::vector<std::string> with(std::vector<std::string> arguments, const std::string& extra)
{
    arguments.push_back(extra);
    return arguments;
}

// A runner that starts a Windows build (PIXFORM_TEST_RUNNER=wine) forms the
// Windows command line itself and puts quotation marks around an argument
// that holds a blank. The program keeps those marks as bytes, so such a case
// means something else there and is left to the native run.
bool quoted_by_runner(const std::vector<std::string>& arguments)
{
    // Only the variable's presence counts; one set to an empty string still means a runner is in
    // use.
    if (std::getenv("PIXFORM_TEST_RUNNER") == nullptr) return false;
    for (const std::string& argument : arguments)
        if (argument.find_first_of(" \t") != std::string::npos) return true;
    return false;
}

TEST(Cli, HelpLinesHaveTheirFixedLengths)
{
    // The loop below cannot notice a dropped line, so the count is checked too, with the empty
    // entries included.
    ASSERT_EQ(sizeof HELP_LINES / sizeof HELP_LINES[0], 21u);
    for (const HelpLine& line : HELP_LINES) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(std::string(line.text).size(), line.length);
    }
}

TEST(Cli, PrintsExactlyTheExpectedLinesAndTouchesNoFile)
{
    const std::string HELP = help_screen();
    const std::string TOO_MANY = "Too Many Arguments\r\n";
    // The rows put the limit between 8.5, which is accepted, and 8.6, which is refused. This line
    // also comes in place of "File not found!" when a command names a missing file, but /? still
    // wins over it.
    const std::string PLAYER = "Player variable must be 0 - 8\r\n";
    // Shows that a command was recognised and started, because no row's folder holds a sprite
    // file. /E12 gets this far, while /XX falls back to the help screen.
    const std::string NOT_FOUND = "File not found!\r\n";
    const std::string UNEXPECTED = "Unexpected error, Sorry!\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string out;
    };
    // Some rows pin down which rule wins: /S silences even the 101-argument error, and it is found
    // in the middle of /OC:/SPRITES.
    const Case cases[] = {
        {"no arguments", {}, HELP},
        {"spaces only", {"   "}, HELP},
        {"/?", {"/?"}, HELP},
        {"/? inside an argument, lower case", {"x/?y"}, HELP},
        {"/? with a command", {"/X", "UNITS", "/?"}, HELP},
        {"/? /S", {"/?", "/S"}, ""},
        {"/? with /S inside an argument", {"/?", "/OC:/SPRITES"}, ""},
        {"a lone TAB gives two empty arguments", {"\t"}, HELP},
        {"100 arguments", times(100, "A"), HELP},
        {"101 arguments", times(101, "A"), TOO_MANY},
        {"101 arguments with /?", with(times(100, "A"), "/?"), TOO_MANY},
        {"101 arguments with /S", with(times(100, "A"), "/S"), ""},
        {"101 arguments with /X first", with(times(100, "/X"), "UNITS"), TOO_MANY},
        {"/P0", {"/P0"}, HELP},
        {"/P8", {"/P8"}, HELP},
        {"/PX", {"/PX"}, HELP},
        {"/P8.5", {"/P8.5"}, HELP},
        {"/P8.5 then a command runs it", {"/P8.5", "/X", "UNITS"}, NOT_FOUND},
        {"/PX then a command runs it", {"/X", "/PX", "UNITS"}, NOT_FOUND},
        {"/P9 before the command", {"/P9", "/X", "UNITS"}, PLAYER},
        {"/P-1 after the command", {"/X", "UNITS", "/P-1"}, PLAYER},
        {"/P8.6", {"/X", "UNITS", "/P8.6"}, PLAYER},
        {"/P9 silent", {"/X", "UNITS", "/P9", "/S"}, ""},
        {"/P9 with /?", {"/P9", "/?"}, HELP},
        {"/P99999", {"/P99999"}, UNEXPECTED},
        {"/P99999 silent", {"/S", "/P99999"}, ""},
        {"/XX", {"/XX", "UNITS"}, HELP},
        {"/BUILD", {"/BUILD", "UNITS"}, HELP},
        {"/LIST", {"/LIST", "UNITS"}, HELP},
        {"/Q", {"/Q", "UNITS"}, HELP},
        {"the command must come first", {"UNITS", "/X"}, HELP},
        {"lower case command", {"/x", "units"}, NOT_FOUND},
        {"lower case, silent", {"/x", "units", "/s"}, ""},
        {"/X after switches and empty arguments", {"\t/N", "/O", "/X", "units\t"}, NOT_FOUND},
        {"/E alone", {"/E", "UNITS"}, NOT_FOUND},
        {"/E12", {"/E12", "UNITS"}, NOT_FOUND},
        {"/EXTRACT", {"/EXTRACT", "UNITS"}, NOT_FOUND},
        {"/L", {"/L", "UNITS"}, NOT_FOUND},
        {"/E99999", {"/E99999", "UNITS"}, UNEXPECTED},
        {"/E99999 silent", {"/E99999", "UNITS", "/S"}, ""},

        // lines that run nothing show the help screen; silent, they do nothing
        {"a Unix-style switch", {"-x", "units"}, HELP},
        {"--help", {"--help"}, HELP},
        {"a file name alone", {"units"}, HELP},
        {"a switch alone", {"/p3"}, HELP},
        {"switches alone", {"/n", "/odest", "/p3"}, HELP},
        {"/S alone", {"/S"}, ""},
        {"a file name, silent", {"units", "/s"}, ""},
        {"/B with no sprite name", {"/b"}, HELP},
        {"/B with switches only", {"/b", "/n", "/p2"}, HELP},
        {"/B with no sprite name, silent", {"/b", "/s"}, ""},
        {"/B after empty arguments, no name", {"\t/B\t"}, HELP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves out this row alone; GTEST_SKIP here would return from the test and drop the rows
        // after it.
        if (quoted_by_runner(c.arguments)) {
            std::cout << "skipped under PIXFORM_TEST_RUNNER (argument with a blank): " << c.name << "\n";
            continue;
        }
        ScratchDir dir;
        // Gives the run something to damage; in an empty folder only newly made files could show.
        test::write_file(dir / "KEEP.TXT", "kept");
        // Taken after KEEP.TXT is written, or that file would itself count as a change.
        const std::vector<std::string> before = dir.listing();
        const test::RunResult result = test::run_pixform(dir.path(), c.arguments);
        // These checks are EXPECT, so one wrong row still reports its other results and lets later
        // rows run.
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(dir.listing(), before);
        // The listing compares names, so a file overwritten in place needs this look at its
        // content.
        EXPECT_EQ(test::as_string(test::read_file(dir / "KEEP.TXT")), "kept");
    }
}

}  // namespace
}  // namespace pixform
