// The built pixsheet on small SLP files made here by hand and on the sample:
// its report and error lines, exit status, the files it leaves, and every
// pixel of each sheet as Pillow reads it back, against pictures worked out
// from the palette by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/pixsheet_run.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

constexpr int EMPTY = -32768;  // both paddings of a row with no visible pixel
constexpr int64_t NO_IMAGE = -2100000000;

// Palette colours as the palette table gives them, RRGGBB, opaque; shadow
// is black at alpha 128, the hot-spot cross opaque magenta.
const std::map<char, std::string> COLOURS = {
    {'.', "00000000"},  // transparent
    {'L', "FFDBB3FF"},  // entry 80
    {'R', "FF0101FF"},  // entry 151
    {'W', "FFFFFFFF"},  // entry 255
    {'S', "00000080"},  // shadow
    {'M', "FF00FFFF"},  // the cross
};

std::map<char, std::string> with(std::map<char, std::string> legend, const std::map<char, std::string>& more)
{
    for (const auto& m : more) legend[m.first] = m.second;
    return legend;
}

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

void expect_run(const RunResult& r, const Outcome& o)
{
    EXPECT_EQ(r.out, o.out);
    EXPECT_EQ(r.err, o.err);
    EXPECT_EQ(r.status, o.status);
}

// Frame 1 holds every pixel class in one row (colour 80, a skip, player
// colour byte 2, shadow, colour 151), then player colour byte 104 beside a
// shadow (player 1 paints that byte as entry 120, a shadow's own bytes),
// then a row with no visible pixel.
ByteString classes_slp()
{
    return slp_of({{5,
                    3,
                    0,
                    0,
                    {
                        {0, 0, "04 50  05  16 02  1B  17 97  0F"},
                        {0, 3, "16 68  1B  0F"},
                        {EMPTY, EMPTY, ""},
                    }}});
}

TEST(Pixsheet, DrawsEveryPixelClassAsTheGameDoes)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    struct Case {
        std::vector<std::string> options;
        std::map<char, std::string> colours;  // P: player colour byte 2, X: byte 104, '.', S
    };
    const std::vector<Case> cases = {
        {{}, {{'P', "93BBD7FF"}, {'X', "373737FF"}}},                 // entries 18 and 120
        {{"--player", "0"}, {{'P', "000000FF"}, {'X', "133313FF"}}},  // entries 2 and 104
        {{"--player", "2"}, {{'P', "FF8F8FFF"}, {'X', "003F43FF"}}},  // entries 34 and 136
        {{"--player=8"}, {{'P', "5FD39FFF"}, {'X', "F7CFA3FF"}}},     // entries 130 and 232
        // Shadow over (255, 1, 128): (c x 127 + 127) / 255 gives 127, 0, 64.
        {{"--background", "FF0180"},
         {{'P', "93BBD7FF"}, {'X', "373737FF"}, {'.', "FF0180FF"}, {'S', "7F0040FF"}}},
        // Over (32, 64, 96): 16, 32, 48.
        {{"--background", "204060", "--player", "0"},
         {{'P', "000000FF"}, {'X', "133313FF"}, {'.', "204060FF"}, {'S', "102030FF"}}},
        {{"--background", "ff0180", "--background", "none"}, {{'P', "93BBD7FF"}, {'X', "373737FF"}}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& o : c.options) name += o + " ";
        SCOPED_TRACE(name);
        ScratchDir dir;
        write_file(dir / "CLASSES.SLP", classes_slp());
        std::vector<std::string> args = c.options;
        args.push_back("CLASSES.SLP");
        expect_run(run_pixsheet(dir.path(), args),
                   {"CLASSES.SLP: 1 frame, 1 x 1 cells of 5 x 3, written as CLASSES.PNG\n", "", 0});
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"CLASSES.PNG", "CLASSES.SLP"}));
        EXPECT_EQ(decoded_png(dir.path(), "CLASSES.PNG"),
                  picture_text({"L.PSR", "XS...", "....."}, with(COLOURS, c.colours)));
    }
}

// Three frames around their hot-spots (X from the hot-spot, to the right):
// frame 1, 2 x 2 of colour 151 at x 0..1, y 0..1; frame 2, one pixel of 80
// whose hot-spot lies left of and above it (centre -2, -1), at x 2, y 1;
// frame 3, 3 x 1 of 255 at x -2..0, y 0. Their union is x -2..2, y 0..1:
// cells of 5 x 2 with the hot-spot at (2, 0).
ByteString layout_slp()
{
    return slp_of({
        {2, 2, 0, 0, {{0, 0, "27 97 0F"}, {0, 0, "27 97 0F"}}},
        {1, 1, -2, -1, {{0, 0, "17 50 0F"}}},
        {3, 1, 2, 0, {{0, 0, "37 FF 0F"}}},
    });
}

TEST(Pixsheet, LaysOutCellsAroundTheHotSpots)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    struct Case {
        std::vector<std::string> options;
        std::string report;                // between the name and ", written as"
        std::vector<std::string> picture;  // blanks only set the cells apart
    };
    const std::vector<Case> cases = {
        {{},
         "3 frames, 2 x 2 cells of 5 x 2",
         {"..RR. . .....",  //
          "..RR. . ....L",  //
          "..... . .....",  //
          "WWW.. . .....",  //
          "..... . ....."}},
        // The cross: the hot-spot and three pixels each way, cut at the
        // cell's edges, over the frame; none in the cell without a frame.
        {{"--hotspot"},
         "3 frames, 2 x 2 cells of 5 x 2",
         {"MMMMM . MMMMM",  //
          "..MR. . ..M.L",  //
          "..... . .....",  //
          "MMMMM . .....",  //
          "..M.. . ....."}},
        {{"--columns", "3"},
         "3 frames, 3 x 1 cells of 5 x 2",
         {"..RR. . ..... . WWW..",  //
          "..RR. . ....L . ....."}},
        {{"--columns", "10"},
         "3 frames, 3 x 1 cells of 5 x 2",
         {"..RR. . ..... . WWW..",  //
          "..RR. . ....L . ....."}},
        {{"--columns", "1"},
         "3 frames, 1 x 3 cells of 5 x 2",
         {"..RR.", "..RR.", ".....", ".....", "....L", ".....", "WWW..", "....."}},
        // Frames 1 and 2 alone: x 0..2, y 0..1, the hot-spot at (0, 0).
        {{"--frames", "1-2"},
         "2 frames, 2 x 1 cells of 3 x 2",
         {"RR. . ...",  //
          "RR. . ..L"}},
        {{"--frames", "1-2", "--hotspot"},
         "2 frames, 2 x 1 cells of 3 x 2",
         {"MMM . MMM",  //
          "MR. . M.L"}},
        {{"--frames", "1-2", "--scale", "2"},
         "2 frames, 2 x 1 cells of 3 x 2",
         {"RRRR.. .. ......",  //
          "RRRR.. .. ......",  //
          "RRRR.. .. ....LL",  //
          "RRRR.. .. ....LL"}},
        // A range past the last frame is cut there.
        {{"--frames", "2-9"},
         "2 frames, 2 x 1 cells of 5 x 2",
         {"..... . WWW..",  //
          "....L . ....."}},
        {{"--frames", "3"}, "1 frame, 1 x 1 cells of 3 x 1", {"WWW"}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& o : c.options) name += o + " ";
        SCOPED_TRACE(name);
        ScratchDir dir;
        write_file(dir / "LAYOUT.SLP", layout_slp());
        std::vector<std::string> args = c.options;
        args.push_back("LAYOUT.SLP");
        expect_run(run_pixsheet(dir.path(), args),
                   {"LAYOUT.SLP: " + c.report + ", written as LAYOUT.PNG\n", "", 0});
        EXPECT_EQ(decoded_png(dir.path(), "LAYOUT.PNG"), picture_text(c.picture, COLOURS));
    }
}

// Frame 1 is 2 x 1 of colour 151 at the hot-spot. Frame 2's record marks
// no image, frame 3 is 40000 pixels wide, frame 4 (hot-spot far off) holds
// player colour byte 250, beyond the palette for any player; frame 5 is
// 0 x 0. Only frame 1 sizes the cells, frames 2 to 4 stay empty.
ByteString damaged_slp()
{
    return slp_of({
        {2, 1, 0, 0, {{0, 0, "27 97 0F"}}},
        {1, 1, NO_IMAGE, 0, {{0, 0, "17 97 0F"}}},
        {40000, 1, 0, 0, {{0, 0, "17 97 0F"}}},
        {1, 1, 5, 5, {{0, 0, "16 FA 0F"}}},
        {0, 0, 100, 100, {}},
    });
}

TEST(Pixsheet, LeavesDamagedFramesEmptyAndNamesEach)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    const std::string lines =
        "DAMAGED.SLP: frame 2 left empty: its record marks it as holding no image\n"
        "DAMAGED.SLP: frame 3 left empty: its size lies outside 0 to 32767\n"
        "DAMAGED.SLP: frame 4 left empty: player colour beyond 255\n";
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> picture;
    };
    const std::vector<Case> cases = {
        {{}, {"RR . .. . ..", "........", ".. . .. . .."}},
        // The 0 x 0 frame is a frame all the same: its cell gets a cross.
        {{"--hotspot"}, {"MM . .. . ..", "........", ".. . MM . .."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "plain" : c.options[0]);
        ScratchDir dir;
        write_file(dir / "DAMAGED.SLP", damaged_slp());
        std::vector<std::string> args = c.options;
        args.push_back("DAMAGED.SLP");
        expect_run(run_pixsheet(dir.path(), args),
                   {"DAMAGED.SLP: 5 frames, 3 x 2 cells of 2 x 1, written as DAMAGED.PNG\n", lines, 0});
        EXPECT_EQ(decoded_png(dir.path(), "DAMAGED.PNG"), picture_text(c.picture, COLOURS));
    }
}

TEST(Pixsheet, ADamagedFrameTooWideToDrawIsLeftOutNotTheSheet)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    // Frame 1 claims 20000 pixels a row, which would make the sheet too
    // wide, but its one row fails (player colour byte 250).
    write_file(dir / "WIDE.SLP",
               slp_of({{20000, 1, 0, 0, {{0, 0, "16 FA 0F"}}}, {1, 1, 0, 0, {{0, 0, "17 97 0F"}}}}));
    expect_run(run_pixsheet(dir.path(), {"WIDE.SLP"}),
               {"WIDE.SLP: 2 frames, 2 x 1 cells of 1 x 1, written as WIDE.PNG\n",
                "WIDE.SLP: frame 1 left empty: player colour beyond 255\n", 0});
    EXPECT_EQ(decoded_png(dir.path(), "WIDE.PNG"), picture_text({". . R"}, COLOURS));
}

// Rows whose commands give more or fewer pixels than the frame's width: a
// row is drawn up to the width, and what its commands do not reach stays
// transparent. A row whose commands lie past the end of the file reads 0s
// there: SmallCopy of none, then the end.
// A frame count above 32767 is read as 32767, as /X reads it: the records
// past frame 1 lie in its block or past the end of the file and read as
// frames of no pixels, which take cells and widen none.
TEST(Pixsheet, AFrameCountAbove32767DrawsFrames1To32767)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    ByteString slp = slp_of({{1, 1, 0, 0, {{0, 0, "17 97 0F"}}}});
    const ByteString count = le32(40000);
    std::copy(count.begin(), count.end(), slp.begin() + 4);  // +4 frame_count
    write_file(dir / "MANY.SLP", slp);
    // 182 columns (181 x 181 is 32761), 181 rows; cells of 1 x 1 and gaps.
    expect_run(run_pixsheet(dir.path(), {"MANY.SLP"}),
               {"MANY.SLP: 32767 frames, 182 x 181 cells of 1 x 1, written as MANY.PNG\n", "", 0});
    std::vector<std::string> picture(361, std::string(363, '.'));
    picture[0][0] = 'R';
    EXPECT_EQ(decoded_png(dir.path(), "MANY.PNG"), picture_text(picture, COLOURS));
}

TEST(Pixsheet, RowsLongerOrShorterThanTheFrameStopAtItsWidth)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    write_file(dir / "ROWS.SLP",
               slp_of({{3, 3, 0, 0, {{0, 0, "57 97 0F"}, {1, 0, "17 50 0F"}, {0, 0, "17 FF 0F"}}}}));
    expect_run(run_pixsheet(dir.path(), {"ROWS.SLP"}),
               {"ROWS.SLP: 1 frame, 1 x 1 cells of 3 x 3, written as ROWS.PNG\n", "", 0});
    EXPECT_EQ(decoded_png(dir.path(), "ROWS.PNG"), picture_text({"RRR", ".L.", "W.."}, COLOURS));
}

TEST(Pixsheet, RefusesWhatItCannotDrawWithOneLine)
{
    struct Case {
        std::string name;
        ByteString slp;
        std::vector<std::string> options;
        std::string err;
    };
    const ByteString wide_2049 = slp_of({{2049, 1, 0, 0, {{EMPTY, EMPTY, ""}}}});
    const std::vector<Case> cases = {
        {"no frames", slp_of({}), {}, "X.SLP: the file holds no frame\n"},
        {"cut in the header", hex("32 2E 30"), {}, "X.SLP: the file holds no frame\n"},
        {"past the last frame",
         layout_slp(),
         {"--frames", "4-9"},
         "X.SLP: no frame in 4-9: the file has 3 frames\n"},
        {"every frame empty",
         slp_of({{1, 1, NO_IMAGE, 0, {{0, 0, "17 97 0F"}}}, {0, 0, 0, 0, {}}}),
         {},
         "X.SLP: frame 1 left empty: its record marks it as holding no image\n"
         "X.SLP: no frame to draw: every frame chosen is empty or has no pixels\n"},
        {"the one frame fails while drawn",
         slp_of({{1, 1, 0, 0, {{0, 0, "16 FA 0F"}}}}),
         {},
         "X.SLP: frame 1 left empty: player colour beyond 255\n"
         "X.SLP: no frame to draw: every frame chosen is empty or has no pixels\n"},
        {"wider than 16384",
         slp_of({{16385, 1, 0, 0, {{EMPTY, EMPTY, ""}}}}),
         {},
         "X.SLP: the sheet would be 16385 x 1 pixels, more than 16384 a side\n"},
        {"hot-spots far apart",
         slp_of({{1, 1, 0, 0, {{0, 0, "17 97 0F"}}}, {1, 1, 0, 20000, {{0, 0, "17 97 0F"}}}}),
         {"--columns", "1"},
         "X.SLP: the sheet would be 1 x 40003 pixels, more than 16384 a side\n"},
        {"too wide once scaled",
         wide_2049,
         {"--scale", "8"},
         "X.SLP: the sheet would be 16392 x 8 pixels, more than 16384 a side\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "X.SLP", c.slp);
        std::vector<std::string> args = c.options;
        args.push_back("X.SLP");
        expect_run(run_pixsheet(dir.path(), args), {"", c.err, 1});
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"X.SLP"});
    }
}

TEST(Pixsheet, TheWidestSheetIs16384Pixels)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    write_file(dir / "EDGE.SLP", slp_of({{2048, 1, 0, 0, {{2047, 0, "17 97 0F"}}}}));
    expect_run(run_pixsheet(dir.path(), {"--scale", "8", "EDGE.SLP"}),
               {"EDGE.SLP: 1 frame, 1 x 1 cells of 2048 x 1, written as EDGE.PNG\n", "", 0});
    const std::string row = std::string(2047 * 8, '.') + std::string(8, 'R');
    EXPECT_EQ(decoded_png(dir.path(), "EDGE.PNG"), picture_text(std::vector<std::string>(8, row), COLOURS));
}

TEST(Pixsheet, WritesNamePngBesideEachSlpFileAndGoesOnAfterAFailure)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    make_dir(dir / "art");
    make_dir(dir / "v1.2");
    for (const char* name : {"units.slp", "art/Tower.Slp", "v1.2/wall", "made.png"})
        write_file(dir / name, classes_slp());
    write_file(dir / "art/Tower.PNG", std::string("an older sheet"));
    const RunResult r =
        run_pixsheet(dir.path(), {"units.slp", "missing.slp", "art/Tower.Slp", "v1.2/wall", "made.png"});
    expect_run(r, {"units.slp: 1 frame, 1 x 1 cells of 5 x 3, written as units.PNG\n"
                   "art/Tower.Slp: 1 frame, 1 x 1 cells of 5 x 3, written as art/Tower.PNG\n"
                   "v1.2/wall: 1 frame, 1 x 1 cells of 5 x 3, written as v1.2/wall.PNG\n"
                   "made.png: 1 frame, 1 x 1 cells of 5 x 3, written as made.png.PNG\n",
                   "missing.slp: no such file\n", 1});
    EXPECT_EQ(dir.listing(),
              (std::vector<std::string>{"art/", "art/Tower.PNG", "art/Tower.Slp", "made.png", "made.png.PNG",
                                        "units.PNG", "units.slp", "v1.2/", "v1.2/wall", "v1.2/wall.PNG"}));
    const std::string picture =
        picture_text({"L.PSR", "XS...", "....."}, with(COLOURS, {{'P', "93BBD7FF"}, {'X', "373737FF"}}));
    for (const char* sheet : {"units.PNG", "art/Tower.PNG", "v1.2/wall.PNG", "made.png.PNG"}) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(decoded_png(dir.path(), sheet), picture);
    }
    EXPECT_EQ(read_file(dir / "made.png"), classes_slp());  // the SLP file is left as it was

    // --output names the sheet, whatever its extension.
    expect_run(run_pixsheet(dir.path(), {"--output", "art/sheet.out", "units.slp"}),
               {"units.slp: 1 frame, 1 x 1 cells of 5 x 3, written as art/sheet.out\n", "", 0});
    EXPECT_EQ(decoded_png(dir.path(), "art/sheet.out"), picture);
}

// Names in any language and paths longer than 260 characters, on Windows
// through its UTF-16 names; the names in the report as given.
TEST(Pixsheet, NamesBeyondAsciiAndLongPaths)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    std::string folder = "\xD0\x96\xD0\xAE";  // Cyrillic Zhe and Yu
    make_dir(dir / folder);
    for (int i = 0; i < 5; ++i) {
        folder += "/" + std::string(60, char('a' + i));
        make_dir(dir / folder);
    }
    ASSERT_GT(folder.size(), 300u);
    const std::string slp =
        folder + "/\xE3\x83\xA6\xE3\x83\x8B\xE3\x83\x83\xE3\x83\x88.slp";  // "unit" in katakana
    const std::string sheet = slp.substr(0, slp.size() - 4) + ".PNG";
    write_file(dir / slp, classes_slp());
    expect_run(run_pixsheet(dir.path(), {"--background", "FF0180", slp}),
               {slp + ": 1 frame, 1 x 1 cells of 5 x 3, written as " + sheet + "\n", "", 0});
    EXPECT_EQ(files_in(dir / folder),
              (std::vector<std::string>{sheet.substr(folder.size() + 1), slp.substr(folder.size() + 1)}));
    write_file(dir / "copy.png", read_file(dir / sheet));
    EXPECT_EQ(
        decoded_png(dir.path(), "copy.png"),
        picture_text(
            {"L.PSR", "XS...", "....."},
            with(COLOURS, {{'P', "93BBD7FF"}, {'X', "373737FF"}, {'.', "FF0180FF"}, {'S', "7F0040FF"}})));
}

TEST(Pixsheet, AWrongCommandLineWritesNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string first_line;
    };
    const std::vector<Case> cases = {
        {{}, "pixsheet: no SLP file named\n"},
        {{"--scale", "9", "A.SLP"}, "pixsheet: --scale takes a number from 1 to 8\n"},
        {{"--output", "x.png", "A.SLP", "B.SLP"},
         "pixsheet: --output names one PNG file, for one SLP file only\n"},
        {{"--frame", "2", "A.SLP"}, "pixsheet: unknown option '--frame'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line);
        ScratchDir dir;
        write_file(dir / "A.SLP", classes_slp());
        write_file(dir / "B.SLP", classes_slp());
        expect_run(run_pixsheet(dir.path(), c.arguments), {"", c.first_line + "Try 'pixsheet --help'.\n", 2});
        EXPECT_EQ(dir.listing(), (std::vector<std::string>{"A.SLP", "B.SLP"}));
    }
    ScratchDir dir;
    const RunResult help = run_pixsheet(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
              "Usage: pixsheet [--player N] [--columns N] [--scale N] [--frames A-B] [--hotspot]");
    expect_run(run_pixsheet(dir.path(), {"--version"}), {"pixsheet 1.2.0\n", "", 0});
    EXPECT_TRUE(dir.listing().empty());
}

// The sample sprite: its four frames (9 x 12 at 4, 11; 13 x 5 at 6, 4;
// 96 x 8 at 1, 7; 6 x 7 at 0, 6) span x -6..94 and y -11..0 around their
// hot-spots, so cells of 101 x 12 with the hot-spot at (6, 11), two a row.
// Frame 4, the flag, lies in the cell at (102, 13), its top left at (6, 5)
// of the cell: pole colour 56, player colours 16 to 21 (player 1), one
// shadow pixel.
TEST(Pixsheet, TheSampleSpriteFlagFrameAsTheGameDrawsIt)
{
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    ScratchDir dir;
    write_file(dir / "SLP00500.SLP", read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP"));
    expect_run(run_pixsheet(dir.path(), {"SLP00500.SLP"}),
               {"SLP00500.SLP: 4 frames, 2 x 2 cells of 101 x 12, written as SLP00500.PNG\n", "", 0});
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"SLP00500.PNG", "SLP00500.SLP"}));
    const std::string text = decoded_png(dir.path(), "SLP00500.PNG");
    ASSERT_EQ(text.substr(0, text.find("row")), "size 203 25\nmode RGBA\n");

    // The cell of frame 4, rows 13 to 24 of the sheet, columns 102 to 202.
    std::vector<std::string> rows;
    size_t at = text.find("row");
    while (at != std::string::npos) {
        const size_t end = text.find('\n', at);
        rows.push_back(text.substr(at + 4, end - at - 4));
        at = text.find("row", end);
    }
    ASSERT_EQ(rows.size(), 25u);
    const std::map<char, std::string> flag = with(COLOURS, {
                                                               {'K', "6B4B27FF"},  // entry 56, the pole
                                                               {'0', "E3F7FFFF"},  // entries 16 to 21
                                                               {'1', "BBD7EBFF"},
                                                               {'2', "93BBD7FF"},
                                                               {'3', "739BC7FF"},
                                                               {'5', "3F5F9FFF"},
                                                           });
    const std::vector<std::string> frame = {"......", "K0123.", "K5555.", "K3210S",
                                            "K.....", "K.....", "......"};
    for (int y = 0; y < 12; ++y) {
        SCOPED_TRACE("cell row " + std::to_string(y));
        std::string expected(101, '.');
        if (y >= 5) expected.replace(6, 6, frame[size_t(y - 5)]);
        const std::string cell = rows[size_t(13 + y)].substr(102 * 9);
        EXPECT_EQ("row " + cell + "\n",
                  picture_text({expected}, flag).substr(picture_text({expected}, flag).find("row")));
    }
}

}  // namespace
}  // namespace pixform::test
