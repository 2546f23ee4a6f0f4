// Hostile files: damaged and deliberately extreme SLP files, bitmaps, centre
// files and list files. Each run must end with exit status 0 and one of the
// program's own lines, and leave only the files its command names. Every
// test states the bound that keeps its work small.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp/bmp_template.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string CRLF = "\r\n";
const std::string UNEXPECTED = "Unexpected error, Sorry!\r\n";
const std::string EXTRACTING_ONE = "Processing 1 images from UNITS.SLP\r\n";
const std::string FINISHED = "Finished Processing\r\n";
const std::string BUILDING_ONE = "Processing 1 images into file OUT.SLP\r\n";

// "2.0N", the frame count, "RGE RLE shape file" and six bytes of 0.
ByteString slp_header(int64_t frame_count)
{
    return cat({hex("32 2E 30 4E"), le32(frame_count), as_bytes("RGE RLE shape file"), ByteString(6, 0)});
}

ByteString frame_record(int64_t commands, int64_t outline, int64_t width, int64_t height, int64_t cx,
                        int64_t cy)
{
    return cat(
        {le32(commands), le32(outline), le32(0), le32(0), le32(width), le32(height), le32(cx), le32(cy)});
}

// One frame, width 4, height 2, centre (1, 2). Outline table at 64: row 1
// (0, 0), row 2 (1, 0). Command offsets at 72: 80 and 83. Row 1 is Fill of 4
// of colour 5; row 2 is a SmallCopy of 3 (1, 2, 3). 88 bytes.
ByteString small_slp()
{
    return cat({slp_header(1), frame_record(72, 64, 4, 2, 1, 2), hex("00 00 00 00  01 00 00 00"),
                hex("50 00 00 00  53 00 00 00"), hex("47 05 0F  0C 01 02 03 0F")});
}

// The 54 header bytes of a written bitmap, worked out field by field, then
// the palette (checked on its own by the bitmap template's tests).
ByteString bmp_header(int64_t width, int64_t height, int64_t file_size, int64_t image_size)
{
    ByteString h = cat({hex("42 4D"), le32(file_size), hex("00 00 00 00  36 04 00 00  28 00 00 00"),
                        le32(width), le32(height), hex("01 00 08 00 00 00 00 00"), le32(image_size),
                        hex("12 0B 00 00  12 0B 00 00  00 01 00 00  00 01 00 00")});
    h.insert(h.end(), bmp_template() + 54, bmp_template() + BMP_HEADER_SIZE);
    return h;
}

// A header of a frame that failed before its sizes were set: the template's
// own sizes (1082 and 4) with the frame's width and height.
ByteString unfinished_bmp(int64_t width, int64_t height) { return bmp_header(width, height, 1082, 4); }

using Listing = std::vector<std::string>;

void expect_file(const ScratchDir& dir, const std::string& name, const ByteString& expected)
{
    SCOPED_TRACE(name);
    ASSERT_TRUE(exists(dir / name));
    EXPECT_EQ(to_hex(read_file(dir / name)), to_hex(expected));
}

// Bound: 41 runs, each on at most 40 bytes; the frame they reach is 0 x 0.
TEST(Hostile, TruncatedSlpOfEveryLengthUpTo40)
{
    const ByteString full = small_slp();
    for (size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        ScratchDir dir;
        write_file(dir / "UNITS.SLP", ByteString(full.begin(), full.begin() + long(length)));
        const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
        EXPECT_EQ(run.status, 0);
        if (length == 0) {
            EXPECT_EQ(run.out, "File not found!\r\n");
            EXPECT_EQ(dir.listing(), Listing({"UNITS.SLP"}));
        } else if (length <= 4) {  // the frame count lies past the end: 0
            EXPECT_EQ(run.out, "Processing 0 images from UNITS.SLP\r\n" + FINISHED);
            EXPECT_EQ(dir.listing(), Listing({"UNITS.SLP"}));
        } else {  // count 1 from its first byte; the record's width and height read as 0
            EXPECT_EQ(run.out, EXTRACTING_ONE + FINISHED);
            EXPECT_EQ(dir.listing(), Listing({"CTS.SL01.TXT", "GTS.SL01.BMP", "STS.SL01.BMP", "UNITS.SLP"}));
            expect_file(dir, "CTS.SL01.TXT", hex("20 30 20 2C 20 30 20 0D 0A"));
            expect_file(dir, "GTS.SL01.BMP", bmp_header(0, 0, 1078, 0));
            expect_file(dir, "STS.SL01.BMP", bmp_header(0, 0, 1078, 0));
        }
    }
}

bool is_frame_file(const std::string& name)
{
    // [CGS]TS.SL<2 to 4 hex digits>.TXT or .BMP
    if (name.size() < 12 || name.compare(1, 5, "TS.SL") != 0) return false;
    if (name[0] != 'C' && name[0] != 'G' && name[0] != 'S') return false;
    const std::string ending = name.substr(name.size() - 4);
    if (ending != (name[0] == 'C' ? ".TXT" : ".BMP")) return false;
    const std::string digits = name.substr(6, name.size() - 10);
    return digits.size() >= 2 && digits.size() <= 4 &&
           digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Bound: 86 runs on 88 bytes; at most 254 frames (byte 4 flipped), each
// with at most 255 rows of at most 32767 bytes. Bytes 5 and 6, the count's
// middle bytes, would ask for 32767 frames: the count test covers those.
TEST(Hostile, ByteFlipSweepEndsInDefinedLines)
{
    const ByteString good = small_slp();
    for (size_t i = 0; i < good.size(); ++i) {
        if (i == 5 || i == 6) continue;
        SCOPED_TRACE("byte " + std::to_string(i));
        ByteString bad = good;
        bad[i] = uint8_t(bad[i] ^ 0xFF);
        ScratchDir dir;
        write_file(dir / "UNITS.SLP", bad);
        const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> lines;
        for (size_t at = 0; at < run.out.size();) {
            const size_t end = run.out.find(CRLF, at);
            ASSERT_NE(end, std::string::npos) << "output does not end with CR LF";
            lines.push_back(run.out.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().rfind("Processing", 0), 0u);  // then " " or "-" and the count
        const std::string tail = " images from UNITS.SLP";
        ASSERT_GT(lines.front().size(), tail.size());
        EXPECT_EQ(lines.front().substr(lines.front().size() - tail.size()), tail);
        EXPECT_TRUE(lines.back() == "Finished Processing" || lines.back() == "Unexpected error, Sorry!");
        for (size_t k = 1; k + 1 < lines.size(); ++k) EXPECT_EQ(lines[k].rfind("No Image number ", 0), 0u);
        for (const std::string& name : dir.listing()) {
            if (name != "UNITS.SLP") {
                EXPECT_TRUE(is_frame_file(name)) << name;
            }
        }
    }
}

// Bound: 80 bytes, 2 rows; the command offsets lie past the end, so each row
// is its paddings only (1 + 2 bytes of 0, written as 4).
TEST(Hostile, CommandOffsetsPastTheEndGivePaddingOnly)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", cat({slp_header(1), frame_record(72, 64, 4, 2, 1, 2),
                                       hex("01 00 02 00  01 00 02 00"), hex("88 13 00 00  FF FF FF 7F")}));
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EXTRACTING_ONE + FINISHED);
    EXPECT_EQ(dir.listing(), Listing({"CTS.SL01.TXT", "GTS.SL01.BMP", "STS.SL01.BMP", "UNITS.SLP"}));
    expect_file(dir, "CTS.SL01.TXT", hex("20 31 20 2C 20 32 20 0D 0A"));
    expect_file(dir, "GTS.SL01.BMP", cat({bmp_header(4, 2, 1086, 8), ByteString(8, 0)}));
    expect_file(dir, "STS.SL01.BMP", cat({bmp_header(4, 2, 1086, 8), ByteString(8, 0)}));
}

// Bound: 88 bytes, 2 rows. The outline table lies past the end: both rows
// have paddings 0, so row 2 is 01 02 03 without the padding it had.
TEST(Hostile, OutlineTablePastTheEndReadsAsZero)
{
    ScratchDir dir;
    ByteString slp = small_slp();
    const ByteString far = le32(0x7FFFFF00);
    std::copy(far.begin(), far.end(), slp.begin() + 36);
    write_file(dir / "UNITS.SLP", slp);
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EXTRACTING_ONE + FINISHED);
    expect_file(dir, "GTS.SL01.BMP", cat({bmp_header(4, 2, 1086, 8), hex("01 02 03 00  05 05 05 05")}));
    expect_file(dir, "STS.SL01.BMP", cat({bmp_header(4, 2, 1086, 8), hex("FF FF FF 00  FF FF FF FF")}));
}

// Bound: 88 bytes; the run stops at the first row read.
TEST(Hostile, NegativeOffsetsEndInTheErrorTrap)
{
    struct Case {
        const char* name;
        size_t at;
        int64_t value;
    };
    const Case cases[] = {
        {"command table offset", 32, -8},
        {"outline table offset", 36, -16},
        {"command offset of the bottom row", 76, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ByteString slp = small_slp();
        const ByteString value = le32(c.value);
        std::copy(value.begin(), value.end(), slp.begin() + long(c.at));
        write_file(dir / "UNITS.SLP", slp);
        const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, EXTRACTING_ONE + UNEXPECTED);
        EXPECT_EQ(dir.listing(), Listing({"CTS.SL01.TXT", "GTS.SL01.BMP", "STS.SL01.BMP", "UNITS.SLP"}));
        expect_file(dir, "CTS.SL01.TXT", hex("20 31 20 2C 20 32 20 0D 0A"));
        expect_file(dir, "GTS.SL01.BMP", unfinished_bmp(4, 2));
        expect_file(dir, "STS.SL01.BMP", unfinished_bmp(4, 2));
    }
}

// 64 bytes: the header and one record of width 3, height 0, centre (1, 2).
ByteString record_only_slp(int64_t frame_count)
{
    return cat({slp_header(frame_count), frame_record(64, 64, 3, 0, 1, 2)});
}

std::string zone_field(const std::string& text) { return text + std::string(14 - text.size() % 14, ' '); }

std::string list_row(int64_t n, int64_t w, int64_t h, int64_t cx, int64_t cy)
{
    auto number = [](int64_t v) { return (v < 0 ? "" : " ") + std::to_string(v) + " "; };
    return zone_field(number(n)) + zone_field(number(w)) + zone_field(number(h)) + zone_field(number(cx)) +
           number(cy) + CRLF;
}

const std::string LIST_HEAD =
    "Img #         X Size        Y Size        X Center      YCenter\r\n"
    "-----         ------        ------        --------      -------\r\n";

// Bound: 32767 rows of 5 fields; only record 1 lies inside the 64 bytes.
TEST(Hostile, LargestFrameCountListsFrames1To32767)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", record_only_slp(2147483647));
    const RunResult run = run_pixform(dir.path(), {"/L", "UNITS"});
    EXPECT_EQ(run.status, 0);
    std::string expected = LIST_HEAD + list_row(1, 3, 0, 1, 2);
    for (int64_t n = 2; n <= 32767; ++n) expected += list_row(n, 0, 0, 0, 0);
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected);
    EXPECT_EQ(dir.listing(), Listing({"UNITS.SLP"}));
}

// Bound: the header and the rule line only.
TEST(Hostile, SmallestFrameCountListsNoFrame)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", record_only_slp(-2147483647 - 1));
    const RunResult run = run_pixform(dir.path(), {"/L", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, LIST_HEAD);
}

// Bound: 32767 frames of height 0, one 1078-byte bitmap each (/N).
TEST(Hostile, LargestFrameCountExportsFrames1To32767)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", record_only_slp(2147483647));
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS", "/N"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Processing 2147483647 images from UNITS.SLP\r\n" + FINISHED);
    const Listing listing = dir.listing();
    EXPECT_EQ(listing.size(), 32768u);
    for (const std::string& name : listing) {
        if (name != "UNITS.SLP") {
            ASSERT_TRUE(name[0] == 'G' && is_frame_file(name)) << name;
        }
    }
    expect_file(dir, "GTS.SL01.BMP", bmp_header(3, 0, 1078, 0));
    expect_file(dir, "GTS.SL10.BMP", bmp_header(0, 0, 1078, 0));
    expect_file(dir, "GTS.SL7FFF.BMP", bmp_header(0, 0, 1078, 0));
}

// Bound: no frame is visited.
TEST(Hostile, SmallestFrameCountExportsNothing)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", record_only_slp(-2147483647 - 1));
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Processing-2147483648 images from UNITS.SLP\r\n" + FINISHED);
    EXPECT_EQ(dir.listing(), Listing({"UNITS.SLP"}));
}

// One frame of height 1 whose only row is empty (EMPTY_ROW in both paddings).
ByteString empty_row_slp(int64_t width)
{
    return cat({slp_header(1), frame_record(68, 64, width, 1, 0, 0), hex("00 80 00 80"), le32(72)});
}

// Bound: one row of 32767 bytes (32768 written).
TEST(Hostile, Width32767IsExported)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", empty_row_slp(32767));
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EXTRACTING_ONE + FINISHED);
    expect_file(dir, "CTS.SL01.TXT", hex("20 30 20 2C 20 30 20 0D 0A"));
    expect_file(dir, "GTS.SL01.BMP", cat({bmp_header(32767, 1, 1078 + 32768, 32768), ByteString(32768, 0)}));
    expect_file(dir, "STS.SL01.BMP", cat({bmp_header(32767, 1, 1078 + 32768, 32768), ByteString(32768, 0)}));
}

// Bound: rejected before any file of the frame is made.
TEST(Hostile, Width32768EndsBeforeAnyFile)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", empty_row_slp(32768));
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EXTRACTING_ONE + UNEXPECTED);
    EXPECT_EQ(dir.listing(), Listing({"UNITS.SLP"}));
}

// One frame of width 4 (or 3), height 1: outline (0, 0), commands at 72.
ByteString one_row_slp(int64_t width, const ByteString& commands)
{
    return cat({slp_header(1), frame_record(68, 64, width, 1, 0, 0), hex("00 00 00 00"), le32(72), commands});
}

// Rows that never end stop at a limit of the decoder, in the trap, with
// both bitmaps holding their header alone. Bounds: 10 MB of LargeSkip 4095
// (F3 FF), stopped at the 9th command, the first past the 32767-byte row
// limit (8 x 4095 = 32760); 1 MB of SmallCopy 0 (00), a command that makes
// nothing, stopped at 131072 bytes of commands, the row's limit, where
// every row would otherwise be read up to the file's end.
TEST(Hostile, EndlessRowsStopAtTheRowLimits)
{
    ByteString skips;
    skips.reserve(10000000);
    for (int i = 0; i < 5000000; ++i) {
        skips.push_back(0xF3);
        skips.push_back(0xFF);
    }
    const struct {
        const char* name;
        ByteString row;
    } cases[] = {
        {"LargeSkip 4095 past the 32767-byte row", skips},
        {"SmallCopy 0 past 131072 bytes of commands", ByteString(1000000, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "UNITS.SLP", one_row_slp(4, c.row));
        const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, EXTRACTING_ONE + UNEXPECTED);
        EXPECT_EQ(dir.listing(), Listing({"CTS.SL01.TXT", "GTS.SL01.BMP", "STS.SL01.BMP", "UNITS.SLP"}));
        expect_file(dir, "GTS.SL01.BMP", unfinished_bmp(4, 1));
        expect_file(dir, "STS.SL01.BMP", unfinished_bmp(4, 1));
    }
}

// Bound: 74 bytes; a SmallCopy of 3 with one colour byte left and no
// EndOfRow: the missing colours read as 0 and the row ends at the file's end.
TEST(Hostile, RowWithoutEndOfRowEndsAtTheFileEnd)
{
    ScratchDir dir;
    write_file(dir / "UNITS.SLP", one_row_slp(3, hex("0C 09")));
    const RunResult run = run_pixform(dir.path(), {"/X", "UNITS"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, EXTRACTING_ONE + FINISHED);
    expect_file(dir, "GTS.SL01.BMP", cat({bmp_header(3, 1, 1082, 4), hex("09 00 00 00")}));
    expect_file(dir, "STS.SL01.BMP", cat({bmp_header(3, 1, 1082, 4), hex("FF FF FF 00")}));
}

// A bitmap head of 26 bytes: only the width (+18) and height (+22) are read.
ByteString bitmap_head(int64_t width, int64_t height)
{
    return cat({ByteString(18, 0), le32(width), le32(height)});
}

const Listing BUILD_INPUTS = {"C001.TXT", "G001.BMP", "OUT.SLP", "S001.BMP"};

// Bound: nothing is read past the probe.
TEST(Hostile, EmptyBitmapIsNotFound)
{
    ScratchDir dir;
    write_file(dir / "G001.BMP", ByteString());
    write_file(dir / "S001.BMP", bitmap_head(1, 1));
    write_file(dir / "C001.TXT", "1,2");
    const RunResult run = run_pixform(dir.path(), {"/B", "OUT", "G001"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "G001.BMP not found!\r\n");
    EXPECT_EQ(dir.listing(), BUILD_INPUTS);
    expect_file(dir, "OUT.SLP", ByteString());
}

// Bound: a 26-byte bitmap of 4 x 10 holds 6 rows of the 10 it needs; the
// build refuses it before the output file gets a byte.
TEST(Hostile, BitmapShorterThanItsRowsIsRefused)
{
    ScratchDir dir;
    write_file(dir / "G001.BMP", bitmap_head(4, 10));
    write_file(dir / "S001.BMP", ByteString(26, 0));
    write_file(dir / "C001.TXT", "1,2");
    const RunResult run = run_pixform(dir.path(), {"/B", "OUT", "G001"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "G001.BMP is shorter than its rows!\r\n");
    EXPECT_EQ(dir.listing(), BUILD_INPUTS);
    expect_file(dir, "OUT.SLP", ByteString());
}

// Bound: no row.
TEST(Hostile, BitmapOfHeightZeroGivesAFrameWithoutRows)
{
    ScratchDir dir;
    write_file(dir / "G001.BMP", bitmap_head(4, 0));
    write_file(dir / "S001.BMP", bitmap_head(4, 0));
    write_file(dir / "C001.TXT", "1,2");
    const RunResult run = run_pixform(dir.path(), {"/B", "OUT", "G001"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, BUILDING_ONE + FINISHED);
    expect_file(dir, "OUT.SLP", cat({slp_header(1), frame_record(64, 64, 4, 0, 1, 2)}));
}

// Bound: 2 rows of 2 pixels. Height -2: the top row is stored first, so the
// top row (07 08, mask FF FF) is the frame's row 1.
TEST(Hostile, NegativeHeightReadsRowsTopFirst)
{
    ScratchDir dir;
    write_file(dir / "G001.BMP", cat({bitmap_head(2, -2), hex("07 08 00 00  09 0A 00 00")}));
    write_file(dir / "S001.BMP", cat({bitmap_head(2, -2), hex("FF FF 00 00  00 FF 00 00")}));
    write_file(dir / "C001.TXT", "1,2");
    const RunResult run = run_pixform(dir.path(), {"/B", "OUT", "G001"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, BUILDING_ONE + FINISHED);
    expect_file(dir, "OUT.SLP",
                cat({slp_header(1), frame_record(72, 64, 2, 2, 1, 2), hex("00 00 00 00  01 00 00 00"),
                     hex("50 00 00 00  55 00 00 00"), hex("17 07 17 08 0F  17 0A 0F")}));
}

// Bound: one centre file of at most 5 bytes; the build stops before the
// frame table, so the output file stays empty.
TEST(Hostile, HostileCentreFiles)
{
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"beyond single precision", "1E39,0", UNEXPECTED},
        {"integer mark on a whole number, then the end", "5%", "Insufficient variables in file C001.TXT\r\n"},
        {"integer mark on a fraction", "1.5%,0", UNEXPECTED},
        {"only spaces", "     ", UNEXPECTED},
        {"a lone end-of-text byte", "\x1A", UNEXPECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "G001.BMP", cat({bitmap_head(1, 1), hex("FF 00 00 00")}));
        write_file(dir / "S001.BMP", cat({bitmap_head(1, 1), hex("FF 00 00 00")}));
        write_file(dir / "C001.TXT", c.text);
        const RunResult run = run_pixform(dir.path(), {"/B", "OUT", "G001"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, BUILDING_ONE + c.line);
        EXPECT_EQ(dir.listing(), BUILD_INPUTS);
        expect_file(dir, "OUT.SLP", ByteString());
    }
}

// Bound: a list of 3 short lines. A quoted name is taken without its
// quotation marks; the blank line after it is an empty name, which gets
// ".BMP" and is not found.
TEST(Hostile, ListFileWithQuotesAndABlankLine)
{
    ScratchDir dir;
    write_file(dir / "G001.BMP", cat({bitmap_head(1, 1), hex("FF 00 00 00")}));
    write_file(dir / "S001.BMP", cat({bitmap_head(1, 1), hex("FF 00 00 00")}));
    write_file(dir / "C001.TXT", "1,2");
    write_file(dir / "LIST.TXT", "\"G001\"\r\n\r\nG001\r\n");
    const RunResult run = run_pixform(dir.path(), {"/B", "OUT", "@LIST.TXT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ".BMP not found!\r\n");
    EXPECT_EQ(dir.listing(), Listing({"C001.TXT", "G001.BMP", "LIST.TXT", "OUT.SLP", "S001.BMP"}));
    expect_file(dir, "OUT.SLP", ByteString());
}

}  // namespace
}  // namespace pixform::test
