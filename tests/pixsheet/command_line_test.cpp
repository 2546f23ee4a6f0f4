// pixsheet's command line and the names of the sheets it writes: options in
// any place, values after a blank or "=", the ranges each value takes, the
// wrong lines, and NAME.PNG beside the SLP file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "pixsheet/names.h"
#include "pixsheet/options.h"

namespace pixform::pixsheet {
namespace {

// parse_options takes the arguments as a list, and summary prints the Options it returns as one
// line, which each case compares with its expected text. An error replaces the whole line. The
// second test gives sheet_name the index that host::plain_name_start finds in the same path, so
// those two are tested as a pair. No SLP file is created for the names used here.
std::string summary(const Options& o)
{
    if (!o.error.empty()) return "error: " + o.error;
    const SheetChoices& s = o.sheet;
    // These values are printed even when the line did not set them, so a case also pins the
    // defaults of the options it leaves out.
    std::string text = "player " + std::to_string(s.player) + " columns " + std::to_string(s.columns) +
                       " scale " + std::to_string(s.scale) + " frames " + std::to_string(s.first_frame) +
                       "-" + std::to_string(s.last_frame);
    if (s.hotspot) text += " hotspot";
    // The colour is read only when a background is set, so one left over from before "--background
    // none" would not show.
    if (s.background) {
        // Three parts of two digits and the closing zero take 7 bytes.
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", s.background_rgb[0], s.background_rgb[1],
                      s.background_rgb[2]);
        text += std::string(" background ") + rgb;
    }
    if (!o.output.empty()) text += " output=" + o.output;
    if (o.help) text += " help";
    if (o.version) text += " version";
    for (const std::string& f : o.files) text += " [" + f + "]";
    return text;
}

TEST(PixsheetOptions, ReadsLongOptionsAnywhereAndTheFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // What a line that sets nothing gives. Columns 0 stands for the option not being used:
    // --columns itself takes 1 to 32767 and refuses 0.
    const std::string plain = "player 1 columns 0 scale 1 frames 1-32767";
    // A repeated option takes its last value: --player 3 and then 5 gives 5, and "none" takes back
    // an earlier background. A single frame 7 is the range 7-7. The argument after --player is its
    // value even if it begins with "-", so -1 is a wrong number and not an unknown option. Numbers
    // are plain digits without sign, blank or point, and 99999999999, too big for 32 bits, is
    // refused rather than cut to fit. Of two wrong values the first on the line is reported.
    const std::vector<Case> cases = {
        {{"units.slp"}, plain + " [units.slp]"},
        {{"a.slp", "b.slp"}, plain + " [a.slp] [b.slp]"},
        {{"--player", "0", "a"}, "player 0 columns 0 scale 1 frames 1-32767 [a]"},
        {{"a", "--player=8"}, "player 8 columns 0 scale 1 frames 1-32767 [a]"},
        {{"--player", "3", "--player", "5", "a"}, "player 5 columns 0 scale 1 frames 1-32767 [a]"},
        {{"--columns", "1", "a"}, "player 1 columns 1 scale 1 frames 1-32767 [a]"},
        {{"--columns=32767", "a"}, "player 1 columns 32767 scale 1 frames 1-32767 [a]"},
        {{"--scale", "8", "a"}, "player 1 columns 0 scale 8 frames 1-32767 [a]"},
        {{"--frames", "2-5", "a"}, "player 1 columns 0 scale 1 frames 2-5 [a]"},
        {{"--frames=7", "a"}, "player 1 columns 0 scale 1 frames 7-7 [a]"},
        {{"--frames", "1-32767", "a"}, plain + " [a]"},
        {{"--frames", "4-4", "a"}, "player 1 columns 0 scale 1 frames 4-4 [a]"},
        {{"--hotspot", "a"}, plain + " hotspot [a]"},
        {{"--background", "ff0180", "a"}, plain + " background FF0180 [a]"},
        {{"--background=A0b0C0", "a"}, plain + " background A0B0C0 [a]"},
        {{"--background", "123456", "--background", "none", "a"}, plain + " [a]"},
        {{"--output", "x.png", "a"}, plain + " output=x.png [a]"},
        {{"--output=-", "a"}, plain + " output=- [a]"},
        {{"--", "--hotspot", "-"}, plain + " [--hotspot] [-]"},
        {{"-", "a"}, plain + " [-] [a]"},
        {{"--help"}, plain + " help"},
        {{"--version"}, plain + " version"},
        {{"a b.slp"}, plain + " [a b.slp]"},
        {{}, "error: no SLP file named"},
        {{"--hotspot"}, "error: no SLP file named"},
        {{"--output", "x.png", "a", "b"}, "error: --output names one PNG file, for one SLP file only"},
        {{"--output=", "a"}, "error: option '--output' needs a file name"},
        {{"a", "--scale"}, "error: option '--scale' needs a value"},
        {{"--player", "9", "a"}, "error: --player takes a player number from 0 to 8"},
        {{"--player", "-1", "a"}, "error: --player takes a player number from 0 to 8"},
        {{"--player", "", "a"}, "error: --player takes a player number from 0 to 8"},
        {{"--player", "1.5", "a"}, "error: --player takes a player number from 0 to 8"},
        {{"--player", "+2", "a"}, "error: --player takes a player number from 0 to 8"},
        {{"--columns", "0", "a"}, "error: --columns takes a number from 1 to 32767"},
        {{"--columns", "32768", "a"}, "error: --columns takes a number from 1 to 32767"},
        {{"--columns", "99999999999", "a"}, "error: --columns takes a number from 1 to 32767"},
        {{"--scale", "0", "a"}, "error: --scale takes a number from 1 to 8"},
        {{"--scale", "9", "a"}, "error: --scale takes a number from 1 to 8"},
        {{"--scale", " 2", "a"}, "error: --scale takes a number from 1 to 8"},
        {{"--frames", "5-2", "a"},
         "error: --frames takes A-B, frame numbers from 1 to 32767 with A not above B"},
        {{"--frames", "0-2", "a"},
         "error: --frames takes A-B, frame numbers from 1 to 32767 with A not above B"},
        {{"--frames", "1-32768", "a"},
         "error: --frames takes A-B, frame numbers from 1 to 32767 with A not above B"},
        {{"--frames", "2-", "a"},
         "error: --frames takes A-B, frame numbers from 1 to 32767 with A not above B"},
        {{"--frames", "-3", "a"},
         "error: --frames takes A-B, frame numbers from 1 to 32767 with A not above B"},
        {{"--frames", "1-2-3", "a"},
         "error: --frames takes A-B, frame numbers from 1 to 32767 with A not above B"},
        {{"--background", "12345", "a"}, "error: --background takes RRGGBB (six hexadecimal digits) or none"},
        {{"--background", "#12345", "a"},
         "error: --background takes RRGGBB (six hexadecimal digits) or none"},
        {{"--background", "12345G", "a"},
         "error: --background takes RRGGBB (six hexadecimal digits) or none"},
        {{"--background", "None", "a"}, "error: --background takes RRGGBB (six hexadecimal digits) or none"},
        {{"-s", "a"}, "error: unknown option '-s'"},
        {{"--hotspots", "a"}, "error: unknown option '--hotspots'"},
        {{"--hotspot=1", "a"}, "error: unknown option '--hotspot=1'"},
        {{"--scale", "9", "--player", "9", "a"}, "error: --scale takes a number from 1 to 8"},
        {{"--help", "--bad"}, "error: unknown option '--bad'"},
    };
    for (const Case& c : cases) {
        // The arguments joined by blanks tell which line failed; an empty argument shows as a
        // second blank.
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(summary(parse_options(c.arguments)), c.expected);
    }
}

TEST(PixsheetNames, TheSheetIsNamePngBesideTheSlpFile)
{
    struct Case {
        std::string slp;
        std::string sheet;
    };
    // The last extension gives way to .PNG: unit.v2.slp becomes unit.v2.PNG, and the bare dot of
    // "unit." goes too. Two kinds of name keep their ending and get .PNG added: one whose only dot
    // is its first character, as .slp, and one that already ends in .png, in small or capital
    // letters. An extension that merely starts with png, as .pngx, is replaced like others.
    const std::vector<Case> cases = {
        {"UNITS.SLP", "UNITS.PNG"},         {"units.slp", "units.PNG"},
        {"art/Units.Slp", "art/Units.PNG"}, {"SLP00500", "SLP00500.PNG"},
        {"v1.2/unit", "v1.2/unit.PNG"},     {"unit.v2.slp", "unit.v2.PNG"},
        {"art/.slp", "art/.slp.PNG"},       {"unit.", "unit.PNG"},
        {"made.png", "made.png.PNG"},  // never the file it is made from, even where case does not count
        {"made.PNG", "made.PNG.PNG"},       {"unit.pngx", "unit.PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slp);
        // Because the index marks the start of the plain name, the dot in the folder of
        // "v1.2/unit" lies before it and is not taken for an extension.
        EXPECT_EQ(sheet_name(c.slp, host::plain_name_start(c.slp)), c.sheet);
    }
}

}  // namespace
}  // namespace pixform::pixsheet
