// pixfix's command line and what it makes of names: options in any place,
// "--" and "--palette=", the wrong lines, masks by their first letter and
// the .BMP name that is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixfix/names.h"
#include "pixfix/options.h"

namespace pixform::pixfix {
namespace {

// Two tables of cases drive the functions under test. parse_options gets a list of arguments, and
// summary turns the Options it returns into one line, so a single comparison covers the error, the
// kind, the switches and the files. names_a_mask and output_name get a path with the index where
// its file name starts, and their results are compared directly.
std::string summary(const Options& o)
{
    // An error stands alone: nothing else that was parsed is shown, so the cases of wrong lines
    // say nothing about the other fields.
    if (!o.error.empty()) return "error: " + o.error;
    std::string s = o.kind == KindChoice::MASK ? "mask" : o.kind == KindChoice::IMAGE ? "image" : "by name";
    if (!o.palette_file.empty()) s += " palette=" + o.palette_file;
    if (o.dry_run) s += " dry-run";
    if (o.quiet) s += " quiet";
    if (o.help) s += " help";
    if (o.version) s += " version";
    // Brackets show where a name ends, so "G 1.BMP" is seen to be one file and not two.
    for (const std::string& f : o.files) s += " [" + f + "]";
    return s;
}

TEST(PixfixOptions, ReadsLongOptionsAnywhereAndTheFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // A lone "-" is a file name, and after "--" so is "--mask". Help and version need no file, yet
    // a wrong option beside --help is still an error.
    const std::vector<Case> cases = {
        {{"G1.BMP", "S1.BMP"}, "by name [G1.BMP] [S1.BMP]"},
        {{"--mask", "a.png"}, "mask [a.png]"},
        {{"a.png", "--image"}, "image [a.png]"},
        {{"--palette", "MOD.BMP", "x"}, "by name palette=MOD.BMP [x]"},
        {{"--palette=MOD.BMP", "x"}, "by name palette=MOD.BMP [x]"},
        {{"--dry-run", "--quiet", "x"}, "by name dry-run quiet [x]"},
        {{"--", "--mask", "-"}, "by name [--mask] [-]"},
        {{"-", "x"}, "by name [-] [x]"},
        {{"--help"}, "by name help"},
        {{"--version", "--help"}, "by name help version"},
        {{"G 1.BMP"}, "by name [G 1.BMP]"},
        {{}, "error: no file named"},
        {{"--quiet"}, "error: no file named"},
        {{"--mask", "--image", "x"}, "error: --mask and --image exclude each other"},
        {{"x", "--palette"}, "error: option '--palette' needs a file name"},
        {{"--palette=", "x"}, "error: option '--palette' needs a file name"},
        {{"--palette", "", "x"}, "error: option '--palette' needs a file name"},
        {{"-q", "x"}, "error: unknown option '-q'"},
        {{"--masks", "x"}, "error: unknown option '--masks'"},
        {{"--help", "--bad"}, "error: unknown option '--bad'"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(summary(parse_options(c.arguments)), c.expected);
    }
}

TEST(PixfixNames, MaskByTheFirstLetterAndTheNameWritten)
{
    struct Case {
        std::string path;
        size_t name_start;
        bool mask;
        std::string output;
    };
    // name_start is the length of the folder part, 11 for "sprites.v2/", so the dot in that folder
    // is no extension and the S of "Sx/" makes no mask. A BMP extension stays as typed, another
    // one is replaced, and the leading dot of ".hidden" belongs to the name.
    const std::vector<Case> cases = {
        {"G0050001.BMP", 0, false, "G0050001.BMP"},
        {"S0050001.bmp", 0, true, "S0050001.bmp"},
        {"s0050001.Bmp", 0, true, "s0050001.Bmp"},
        {"G0050001.PNG", 0, false, "G0050001.BMP"},
        {"frames/S0050001.png", 7, true, "frames/S0050001.BMP"},
        {"sprites.v2/G1", 11, false, "sprites.v2/G1.BMP"},
        {"x.tar.png", 0, false, "x.tar.BMP"},
        {".hidden", 0, false, ".hidden.BMP"},
        {"Sx/G1.png", 3, false, "Sx/G1.BMP"},
        {"", 0, false, ".BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(names_a_mask(c.path, c.name_start), c.mask);
        EXPECT_EQ(output_name(c.path, c.name_start), c.output);
    }
}

}  // namespace
}  // namespace pixform::pixfix
