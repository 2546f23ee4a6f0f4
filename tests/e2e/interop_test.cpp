// Interop with common image tools. Bitmaps that /X writes must open in Pillow
// and ImageMagick with their size, palette and pixels; palette bitmaps that
// those tools write must feed /B and come back through /X unchanged.
// The tools are required: a missing one fails unless PIXFORM_ALLOW_MISSING_TOOLS=1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using pixform::test::append;
using pixform::test::as_string;
using pixform::test::ByteString;
using pixform::test::exists;
using pixform::test::files_in;
using pixform::test::frame_bitmap;
using pixform::test::hex;
using pixform::test::read_file;
using pixform::test::run_command;
using pixform::test::run_pixform;
using pixform::test::RunResult;
using pixform::test::ScratchDir;
using pixform::test::to_hex;
using pixform::test::write_file;

const std::string PYTHON = "/usr/bin/python3";  // Debian's, the one that sees python3-pil
const std::string IDENTIFY = "/usr/bin/identify-im6.q16";
const std::string CONVERT = "/usr/bin/convert-im6.q16";
const std::string SCRIPTS = std::string(PIXFORM_SOURCE_DIR) + "/tests/e2e/interop/";

// The palette every written bitmap carries, as RRGGBB, entry 0 first, eight a line.
const char* const PALETTE_RGB[32] = {
    "000000 000000 000000 000000 000000 000000 000000 000000",
    "000000 000000 A300FF C300FF E300FF FF00F3 FF00D2 FF00B2",
    "E3F7FF BBD7EB 93BBD7 739BC7 577BB3 3F5F9F 273F8F 17277B",
    "070F67 000057 FFFFF3 FFFF77 FFFF4F FFFF27 FEFE00 C7C700",
    "FFEFEF FFBFBF FF8F8F FF5F5F FF2F2F E30B00 C71700 8F1F00",
    "6F0B07 530B00 ABAB00 939300 777700 5B5B00 3F3F00 232300",
    "FFFFC7 FFFF9F FFFF00 E3E300 DFCF0F C3A31B A37317 876727",
    "6B4B27 4F3723 0B0B00 F3FFF3 D3FFBF CFFF8F 9BFF5F 57FF2F",
    "F3DBBB E7C373 CFA343 B78B2B A3734F 8B5B37 734727 5F331B",
    "3F3723 23231F 00FF00 00E717 00D327 00BB37 00A743 008F47",
    "FFDBB3 FFC36F FB9F1F F78B17 F3770F EF6307 CF4300 9F3300",
    "872B00 6F2300 007B4B 006763 003753 00133F 00002B FFF7EB",
    "AFCF93 9BB76F 8B9F4F 7F8B37 637B2F 4B6B2B 375F27 1B431B",
    "133313 0B1B0B F7EBD7 EFDBC3 E7CFAF DFC39F D7B78F D3AB7F",
    "FEFEFE EBEBEB DBDBDB C7C7C7 B3B3B3 8F8F8F 6B6B6B 474747",
    "373737 232323 BB8F63 4E3723 2F2F23 FFFBF7 EBE3DB DBCFC3",
    "EBFFEF 9FE7BB 5FD39F 2BBF93 00AB93 00837B 006F6B 004F4F",
    "003F43 002327 C7B7AF B7A397 A38F83 937B6F 7F675F 6F574F",
    "6B4F47 674B3F 63473B 5F4337 5B3F2F 573B2B 533B27 FF0101",
    "AB1F00 732300 631700 430700 330000 230000 F3F3FF DBDBF3",
    "C7C7E7 B3B7DF 9FA7D3 8F97CB 7F83B7 7377A7 636797 575787",
    "4B4B77 333363 1F1F53 0F0F3F 07072F 00001F FFEBD7 FFCB8F",
    "FFB74B FFB32B EB4F00 B73B00 CBE7BB 274F1F 0F270F A3A3A3",
    "7F7F7F 5B5B5B 0F0F0F 010101 FFEFDB F7DFC7 EFCFB3 E7BBA3",
    "DFAB93 D79783 CF8773 C77363 BF6357 AB473F 972F27 831B17",
    "5F0000 FBF7F3 F7E7D7 EFCFA3 EBC78B E7BF5F 8B5F0B 774B00",
    "FF00F7 FF00E3 FF00D3 FF00C3 FF00B3 FF00A3 FF0093 FF0083",
    "FF0073 FF005F FF004F FF003F FF002F FF001F FF000F FF0000",
    "FBFBFB F7F3EB F7EFE3 F3EBD7 F3E7CF F3E3C3 F3DBB7 F7D7AF",
    "F7CFA3 FBC797 FFBF8F E3AB7F CB976F AF835F 976F4F 7F5F43",
    "A78323 009787 005F5F 002F33 020202 FDFDFD 000000 000000",
    "000000 000000 000000 000000 000000 000000 000000 FFFFFF",
};

// Four entries checked through Pillow, written out here on their own.
const char* const PALETTE_SPOTS =
    "entry 0 000000\n"
    "entry 120 373737\n"
    "entry 151 FF0101\n"
    "entry 255 FFFFFF\n";

std::string palette_rgb(int index)
{
    return std::string(PALETTE_RGB[index / 8]).substr(size_t(index % 8) * 7, 6);
}

// Files and expected bytes are compared as hex text, so a failure shows where they differ.
std::string file_hex(const std::string& path) { return to_hex(read_file(path)); }

int64_t stride_of(int64_t width) { return (width + 3) / 4 * 4; }

// The palette above as a bitmap stores it: blue, green, red, 0 per entry.
// Written out here apart from the program's, so the extracted files'
// palettes are checked against this text.
ByteString written_palette()
{
    ByteString palette;
    for (int i = 0; i < 256; ++i) {
        const ByteString rgb = hex(palette_rgb(i));
        append(palette, {rgb[2], rgb[1], rgb[0], 0});
    }
    return palette;
}

// What ImageMagick's rgb: dump of such a bitmap holds: 3 bytes a pixel, top row first.
ByteString rgb_dump(const std::vector<std::string>& rows)
{
    ByteString out;
    for (const std::string& row : rows)
        for (uint8_t index : hex(row)) append(out, hex(palette_rgb(index)));
    return out;
}

// What describe_bmp.py prints for one file.
std::string pillow_view(const std::string& name, int32_t width, int colours, int offset, int32_t height_field,
                        const std::string& entries, const std::vector<std::string>& rows)
{
    std::ostringstream out;
    out << "file " << name << "\nsize " << width << ' ' << rows.size() << "\nmode P\ncolours " << colours
        << "\nheader offset " << offset << " height " << height_field << " bits 8 compression 0\n"
        << entries;
    for (const std::string& row : rows) out << "row " << row << '\n';
    return out.str();
}

// The fields of `identify -verbose` that say how ImageMagick took a bitmap,
// one line per file: name, format, class, geometry, depth, colormap entries.
std::string identify_summary(const std::string& verbose)
{
    const std::vector<std::string> KEYS = {"Format", "Class", "Geometry", "Depth", "Colormap entries"};
    std::string out, line;
    std::vector<std::string> fields;
    std::istringstream in(verbose);
    auto flush = [&] {
        if (fields.empty()) return;
        for (size_t i = 0; i < fields.size(); ++i) out += (i ? " " : "") + fields[i];
        out += '\n';
        fields.clear();
    };
    while (std::getline(in, line)) {
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(2, colon - 2);
        std::string value = line.substr(colon + 2);
        if (key == "Filename") {
            flush();
            fields.push_back(value);
        } else if (std::find(KEYS.begin(), KEYS.end(), key) != KEYS.end()) {
            if (key == "Format") value = value.substr(0, value.find(' '));
            fields.push_back(value);
        }
    }
    flush();
    return out;
}

std::string magick_view(const std::string& name, int32_t width, int32_t height)
{
    return name + " BMP3 PseudoClass " + std::to_string(width) + "x" + std::to_string(height) +
           "+0+0 8-bit 256\n";
}

RunResult python(const std::string& folder, const std::string& script, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{PYTHON, SCRIPTS + script};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(folder, argv);
}

// Pillow's and ImageMagick's view of the bitmaps (palette entries 0, 120,
// 151 and 255 spot-checked by Pillow) must be the expected texts.
void expect_tools_see(const std::string& folder, const std::vector<std::string>& bitmaps,
                      const std::string& pillow_expected, const std::string& magick_expected)
{
    std::vector<std::string> describe{"0,120,151,255"};
    describe.insert(describe.end(), bitmaps.begin(), bitmaps.end());
    const RunResult pillow = python(folder, "describe_bmp.py", describe);
    EXPECT_EQ(pillow.status, 0);
    EXPECT_EQ(pillow.out, pillow_expected);

    std::vector<std::string> identify{IDENTIFY, "-verbose"};
    identify.insert(identify.end(), bitmaps.begin(), bitmaps.end());
    const RunResult magick = run_command(folder, identify);
    EXPECT_EQ(magick.status, 0);
    EXPECT_EQ(identify_summary(magick.out), magick_expected);
}

std::string missing_tools()
{
    std::string missing;
    for (const std::string& tool : {PYTHON, IDENTIFY, CONVERT})
        if (access(tool.c_str(), X_OK) != 0) missing += tool + " ";
    if (missing.empty()) {
        ScratchDir dir;
        if (run_command(dir.path(), {PYTHON, "-c", "import PIL"}).status != 0)
            missing = "Pillow for " + PYTHON;
    }
    return missing;
}

class Interop : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const std::string missing = missing_tools();
        if (missing.empty()) return;
        const char* allow = std::getenv("PIXFORM_ALLOW_MISSING_TOOLS");
        if (allow && std::string(allow) == "1") GTEST_SKIP() << "image tools missing: " << missing;
        FAIL() << "image tools missing: " << missing
               << "(install the Debian packages imagemagick and python3-pil, or set "
                  "PIXFORM_ALLOW_MISSING_TOOLS=1 to skip these tests)";
    }
};

// One frame of the hand-made sprite and what /X must make of it.
struct Frame {
    std::string stem;
    int32_t width;
    std::string centre_file;
    std::vector<std::string> pixels;  // hex, top row first
    std::vector<std::string> mask;
};

const std::vector<Frame> SPRITE_FRAMES = {
    {"0004201",
     5,
     " 2 ,-1 \r\n",
     {"00 97 97 78 12", "00 00 00 00 00", "78 FF 0A 00 00"},
     {"00 FF FF 78 12", "00 00 00 00 00", "FF FF FF 00 00"}},
    {"0004202", 4, " 3 , 7 \r\n", {"00 4A 4A 4A", "10 10 10 10"}, {"00 FF FF FF", "10 10 10 10"}},
};

// Two frames: 5 x 3 (padded rows, an empty row, shadow and player colour)
// and 4 x 2 (rows without padding).
ByteString sprite_slp()
{
    return hex(
        "32 2E 30 4E"                                                              // +0 version "2.0N"
        "02 00 00 00"                                                              // +4 two frames
        "52 47 45 20 52 4C 45 20 73 68 61 70 65 20 66 69 6C 65 00 00 00 00 00 00"  // +8 comment
        // frame 1 record at 32
        "6C 00 00 00"              // command-offset table at 108
        "60 00 00 00"              // outline table at 96
        "00 00 00 00 00 00 00 00"  // palette offset, properties
        "05 00 00 00 03 00 00 00"  // width 5, height 3
        "02 00 00 00 FF FF FF FF"  // centre 2, -1
        // frame 2 record at 64
        "8B 00 00 00"              // command-offset table at 139
        "83 00 00 00"              // outline table at 131
        "00 00 00 00 00 00 00 00"  // palette offset, properties
        "04 00 00 00 02 00 00 00"  // width 4, height 2
        "03 00 00 00 07 00 00 00"  // centre 3, 7
        // frame 1 block at 96
        "01 00 00 00"                          // row 0: left 1, right 0
        "00 80 00 80"                          // row 1: empty
        "00 00 02 00"                          // row 2: left 0, right 2
        "78 00 00 00 7E 00 00 00 7E 00 00 00"  // rows at 120, 126, 126
        "27 97 1B 1A 02 0F"                    // row 0: fill 2 of 151, shadow 1, player fill 1 of 2, end
        "0C 78 FF 0A 0F"                       // row 2: copy 120 255 10, end
        // frame 2 block at 131
        "01 00 00 00"              // row 0: left 1, right 0
        "00 00 00 00"              // row 1: no padding
        "93 00 00 00 96 00 00 00"  // rows at 147, 150
        "37 4A 0F"                 // row 0: fill 3 of 74, end
        "4A 00 0F");               // row 1: player fill 4 of 0, end
}

TEST_F(Interop, ExtractedBitmapsOpenInPillowAndImageMagick)
{
    ScratchDir work;
    write_file(work / "TST00042.SLP", sprite_slp());
    ASSERT_EQ(work.listing(), std::vector<std::string>{"TST00042.SLP"});

    const RunResult run = run_pixform(work.path(), {"/X", "TST00042"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Processing 2 images from TST00042.SLP\r\nFinished Processing\r\n");
    EXPECT_EQ(work.listing(),
              (std::vector<std::string>{"C0004201.TXT", "C0004202.TXT", "G0004201.BMP", "G0004202.BMP",
                                        "S0004201.BMP", "S0004202.BMP", "TST00042.SLP"}));

    std::vector<std::string> bitmaps;
    std::string pillow_expected, magick_expected;
    for (const Frame& frame : SPRITE_FRAMES) {
        SCOPED_TRACE(frame.stem);
        const int32_t height = int32_t(frame.pixels.size());
        EXPECT_EQ(as_string(read_file(work / ("C" + frame.stem + ".TXT"))), frame.centre_file);
        for (const bool is_mask : {false, true}) {
            const std::string name = (is_mask ? "S" : "G") + frame.stem + ".BMP";
            const std::vector<std::string>& rows = is_mask ? frame.mask : frame.pixels;
            EXPECT_EQ(file_hex(work / name), to_hex(frame_bitmap(frame.width, rows, written_palette())))
                << name;
            bitmaps.push_back(name);
            pillow_expected += pillow_view(name, frame.width, 256, 1078, height, PALETTE_SPOTS, rows);
            magick_expected += magick_view(name, frame.width, height);

            const RunResult dump = run_command(work.path(), {CONVERT, name, "-depth", "8", "rgb:-"});
            EXPECT_EQ(dump.status, 0);
            EXPECT_EQ(to_hex(pixform::test::as_bytes(dump.out)), to_hex(rgb_dump(rows)))
                << "ImageMagick's colours of " << name;
        }
    }

    expect_tools_see(work.path(), bitmaps, pillow_expected, magick_expected);
}

// A 5 x 3 picture for /B in one of two palettes, what /X must give back for
// it (the index at every opaque pixel, the class value elsewhere), and its
// rows' draw commands.
struct Picture {
    int colours;
    std::vector<std::string> rows;  // hex, top row first
    std::vector<std::string> extracted;
    std::string commands;
};

// Mask classes: transparent, opaque, shadow, player colour 1.
const std::vector<std::string> MASK_ROWS = {"00 FF FF 78 00", "FF FF 00 11 11", "00 00 FF FF FF"};

const Picture FULL_PALETTE = {256,
                              {"09 C8 C8 21 07", "FA 04 63 0E 05", "0B 0C 0D 0D F0"},
                              {"00 C8 C8 78 00", "FA 04 00 11 11", "00 00 0D 0D F0"},
                              "27 C8 1B 0F"              // fill 2 of 200, shadow 1
                              "17 FA 17 04 05 2A 01 0F"  // fill 1 of 250, fill 1 of 4, skip 1, player 2 of 1
                              "27 0D 17 F0 0F"};         // fill 2 of 13, fill 1 of 240
const Picture SHORT_PALETTE = {16,
                               {"09 02 02 01 07", "0F 04 06 0E 05", "0B 0C 0D 0D 03"},
                               {"00 02 02 78 00", "0F 04 00 11 11", "00 00 0D 0D 03"},
                               "27 02 1B 0F"              // fill 2 of 2, shadow 1
                               "17 0F 17 04 05 2A 01 0F"  // fill 1 of 15, fill 1 of 4, skip 1, player 2 of 1
                               "27 0D 17 03 0F"};         // fill 2 of 13, fill 1 of 3

// The SLP that /B makes of a picture, its mask and the centre 4, -2: one
// frame whose row commands take 4, 8 and 5 bytes.
ByteString built_slp(const Picture& picture)
{
    ByteString slp =
        hex("32 2E 30 4E"                                                              // +0 version "2.0N"
            "01 00 00 00"                                                              // +4 one frame
            "52 47 45 20 52 4C 45 20 73 68 61 70 65 20 66 69 6C 65 00 00 00 00 00 00"  // +8 comment
            "4C 00 00 00"                            // command-offset table at 76
            "40 00 00 00"                            // outline table at 64
            "00 00 00 00 00 00 00 00"                // palette offset, properties
            "05 00 00 00 03 00 00 00"                // width 5, height 3
            "04 00 00 00 FE FF FF FF"                // centre 4, -2
            "01 00 01 00"                            // row 0: left 1, right 1
            "00 00 00 00"                            // row 1: no padding
            "02 00 00 00"                            // row 2: left 2, right 0
            "58 00 00 00 5C 00 00 00 64 00 00 00");  // rows at 88, 92, 100
    append(slp, hex(picture.commands));
    return slp;
}

enum class Tool { PILLOW, MAGICK };

TEST_F(Interop, PaletteBitmapsWrittenByToolsBuildAndComeBack)
{
    struct Case {
        const char* name;
        Tool tool;
        const Picture& picture;
        bool top_down;
    };
    const Case CASES[] = {
        {"Pillow, 256 colours, bottom-up", Tool::PILLOW, FULL_PALETTE, false},
        {"Pillow, 256 colours, top-down", Tool::PILLOW, FULL_PALETTE, true},
        {"Pillow, 16 colours, bottom-up", Tool::PILLOW, SHORT_PALETTE, false},
        {"Pillow, 16 colours, top-down", Tool::PILLOW, SHORT_PALETTE, true},
        {"ImageMagick BMP3, bottom-up", Tool::MAGICK, FULL_PALETTE, false},
        {"ImageMagick BMP3, top-down", Tool::MAGICK, FULL_PALETTE, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchDir work, tools;
        const Picture& picture = c.picture;
        auto joined = [](const std::vector<std::string>& rows) {
            std::string all;
            for (const std::string& row : rows) all += row + " ";
            return all;
        };
        // Image G0001.BMP and mask S0001.BMP, written by the tool.
        for (const bool is_mask : {false, true}) {
            const std::string name = is_mask ? "S0001.BMP" : "G0001.BMP";
            const std::string colours = std::to_string(is_mask ? 256 : picture.colours);
            const std::string indices = joined(is_mask ? MASK_ROWS : picture.rows);
            if (c.tool == Tool::PILLOW) {
                ASSERT_EQ(python(work.path(), "write_bmp.py", {name, "5", "3", colours, indices}).status, 0);
            } else {
                const std::string png = tools / (is_mask ? "MASK.PNG" : "PICTURE.PNG");
                ASSERT_EQ(python(tools.path(), "write_bmp.py", {png, "5", "3", colours, indices}).status, 0);
                // Uncompressed (BMP3 would be RLE8 by default), palette kept as read.
                const RunResult made = run_command(
                    work.path(), {CONVERT, png, "-type", "Palette", "-compress", "None", "BMP3:" + name});
                ASSERT_EQ(made.status, 0);
            }
            if (c.top_down) {
                ASSERT_EQ(python(work.path(), "make_top_down.py", {name}).status, 0);
            }
        }
        // The files really are what the case says, as Pillow reads them.
        const int height_field = c.top_down ? -3 : 3;
        const int picture_offset = 54 + 4 * picture.colours;
        const RunResult view = python(work.path(), "describe_bmp.py", {"-", "G0001.BMP", "S0001.BMP"});
        ASSERT_EQ(view.status, 0);
        ASSERT_EQ(view.out, pillow_view("G0001.BMP", 5, picture.colours, picture_offset, height_field, "",
                                        picture.rows) +
                                pillow_view("S0001.BMP", 5, 256, 1078, height_field, "", MASK_ROWS));
        write_file(work / "C0001.TXT", " 4 ,-2 \r\n");
        const std::string image_in = file_hex(work / "G0001.BMP");
        const std::string mask_in = file_hex(work / "S0001.BMP");

        const RunResult build = run_pixform(work.path(), {"/B", "TST00077", "G0001"});
        EXPECT_EQ(build.status, 0);
        // The tool's palette is its own, so both files are named; the pixels
        // keep their numbers all the same.
        EXPECT_EQ(build.out,
                  "G0001.BMP: palette is not the game's; pixels keep their colour numbers\r\n"
                  "S0001.BMP: palette is not the game's; pixels keep their colour numbers\r\n"
                  "Processing 1 images into file TST00077.SLP\r\nFinished Processing\r\n");
        EXPECT_EQ(file_hex(work / "TST00077.SLP"), to_hex(built_slp(picture)));

        const RunResult extract = run_pixform(work.path(), {"/X", "TST00077"});
        EXPECT_EQ(extract.status, 0);
        EXPECT_EQ(extract.out, "Processing 1 images from TST00077.SLP\r\nFinished Processing\r\n");
        EXPECT_EQ(work.listing(),
                  (std::vector<std::string>{"C0001.TXT", "C0007701.TXT", "G0001.BMP", "G0007701.BMP",
                                            "S0001.BMP", "S0007701.BMP", "TST00077.SLP"}));
        EXPECT_EQ(file_hex(work / "G0001.BMP"), image_in);
        EXPECT_EQ(file_hex(work / "S0001.BMP"), mask_in);
        EXPECT_EQ(as_string(read_file(work / "C0007701.TXT")), " 4 ,-2 \r\n");
        EXPECT_EQ(file_hex(work / "G0007701.BMP"),
                  to_hex(frame_bitmap(5, picture.extracted, written_palette())));
        EXPECT_EQ(file_hex(work / "S0007701.BMP"), to_hex(frame_bitmap(5, MASK_ROWS, written_palette())));
    }
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Sprite files in samples/, when there are any: every bitmap that /X makes
// of them opens in both tools with the frame's size and its stored indices.
std::vector<std::string> sample_slp_names()
{
    std::vector<std::string> names;
    for (const std::string& name : files_in(std::string(PIXFORM_SOURCE_DIR) + "/samples"))
        if (name.size() > 4 && upper(name.substr(name.size() - 4)) == ".SLP") names.push_back(name);
    return names;
}

int32_t i32_at(const ByteString& bytes, int64_t at)  // bytes past the end read as 0
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | (size_t(at + k) < bytes.size() ? bytes[size_t(at + k)] : 0u);
    return int32_t(v);
}

TEST_F(Interop, SampleExtractionsOpenInPillowAndImageMagick)
{
    const std::vector<std::string> samples = sample_slp_names();
    if (samples.empty()) GTEST_SKIP() << "no .SLP file in samples/";
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        ScratchDir work;
        const ByteString slp = read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/" + sample);
        write_file(work / sample, slp);
        const RunResult run = run_pixform(work.path(), {"/X", sample});
        EXPECT_EQ(run.status, 0);
        const std::string closing = "Finished Processing\r\n";
        EXPECT_TRUE(run.out.size() >= closing.size() &&
                    run.out.compare(run.out.size() - closing.size(), closing.size(), closing) == 0)
            << run.out;

        const std::string short_name = upper(sample);  // the program upper-cases its command line
        const std::string stem_base = short_name.size() > 3 ? short_name.substr(3, 5) : "";
        std::vector<std::string> bitmaps;
        std::string pillow_expected, magick_expected;
        const int32_t count = std::min(i32_at(slp, 4), 32767);
        for (int32_t n = 1; n <= count; ++n) {
            const int32_t width = i32_at(slp, 32 * n + 16), height = i32_at(slp, 32 * n + 20);
            if (i32_at(slp, 32 * n + 24) <= -2100000000 || i32_at(slp, 32 * n + 28) <= -2100000000) continue;
            if (width <= 0 || height <= 0) continue;  // the tools open no empty picture
            char digits[8];
            std::snprintf(digits, sizeof digits, n < 16 ? "0%X" : "%X", unsigned(n));
            for (const char* kind : {"G", "S"}) {
                const std::string name = kind + stem_base + digits + ".BMP";
                ASSERT_TRUE(exists(work / name)) << name;
                const ByteString bmp = read_file(work / name);
                const int64_t stride = stride_of(width);
                ASSERT_EQ(int64_t(bmp.size()), 1078 + stride * height) << name;
                std::vector<std::string> rows;  // top row first; the file stores the bottom row first
                for (int64_t r = height - 1; r >= 0; --r) {
                    const auto from = bmp.begin() + 1078 + r * stride;
                    rows.push_back(to_hex(ByteString(from, from + width)));
                }
                bitmaps.push_back(name);
                pillow_expected += pillow_view(name, width, 256, 1078, height, PALETTE_SPOTS, rows);
                magick_expected += magick_view(name, width, height);
            }
        }
        if (bitmaps.empty()) continue;
        expect_tools_see(work.path(), bitmaps, pillow_expected, magick_expected);
    }
}

}  // namespace
