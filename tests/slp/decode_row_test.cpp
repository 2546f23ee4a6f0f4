// One row's draw commands against the pixel row and mask row they must give:
// every command kind and count form, the bytes that produce nothing, the
// paddings and their negative forms, the end of the file inside a row, and
// the cases that end the run; and the two command loops holding to the same
// rows, and to the same failures, on made and on fuzzed commands.
#include "slp/decode_row.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/failure.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::ByteString;
using test::hex;
using test::to_hex;

// Hex text of `count` copies of one byte.
std::string repeat(const char* byte, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) (out += byte) += ' ';
    return out;
}

// Hex text of `count` bytes counting up from `first`, wrapping after FF.
std::string counting(int first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += to_hex(ByteString{uint8_t(first + i)}) + ' ';
    return out;
}

struct Row {
    ByteString pixels;
    ByteString mask;
};

std::vector<DecodeLoop> loops()
{
    std::vector<DecodeLoop> all{DecodeLoop::PORTABLE};
    if (decode_loop_available(DecodeLoop::SSE2)) all.push_back(DecodeLoop::SSE2);
    return all;
}

const char* loop_name(DecodeLoop loop) { return loop == DecodeLoop::SSE2 ? "sse2" : "portable"; }

// The file's bytes in memory of exactly their size and rows of exactly the
// room the decoder may use, so that a read or write past either is caught by
// the sanitizer build.
Row decode_with(DecodeLoop loop, const ByteString& bytes, int32_t offset, OutlineEntry outline, int32_t width,
                int player)
{
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    std::vector<uint8_t> pixels(MAX_ROW_BYTES), mask(MAX_ROW_BYTES);
    const size_t n = decode_row_with(loop, SlpFile{file.data(), int64_t(file.size())}, offset, outline, width,
                                     player, pixels.data(), mask.data());
    return Row{ByteString(pixels.begin(), pixels.begin() + long(n)),
               ByteString(mask.begin(), mask.begin() + long(n))};
}

// The row as decode_row gives it; every loop of the build must give the same.
Row decode(const ByteString& bytes, int32_t offset, OutlineEntry outline, int32_t width, int player)
{
    const Row row = decode_with(DecodeLoop::PORTABLE, bytes, offset, outline, width, player);
    for (DecodeLoop loop : loops()) {
        SCOPED_TRACE(loop_name(loop));
        const Row other = decode_with(loop, bytes, offset, outline, width, player);
        EXPECT_EQ(to_hex(other.pixels), to_hex(row.pixels));
        EXPECT_EQ(to_hex(other.mask), to_hex(row.mask));
    }
    return row;
}

struct Case {
    std::string name;
    std::string commands;  // the file's bytes; the row's commands start at `offset`
    int32_t offset;
    OutlineEntry outline;
    int32_t width;
    int player;
    std::string pixels;
    std::string mask;
};

TEST(DecodeRow, CommandsGiveTheirPixelAndMaskRows)
{
    // clang-format off
    const Case cases[] = {
        // name; commands, offset, {left, right}, width, player; pixels; mask
        {"SmallCopy of 2 between paddings 2 and 3",
         "08 10 11 0F", 0, {2, 3}, 7, 1, "00 00 10 11 00 00 00", "00 00 FF FF 00 00 00"},
        {"0x00 and 0x01 are SmallCopy and SmallSkip of 0, no operands",
         "00 01 27 05 0F", 0, {0, 0}, 2, 1, "05 05", "FF FF"},
        {"0x05 is a SmallSkip of 1",
         "05 27 05 0F", 0, {0, 0}, 3, 1, "00 05 05", "00 FF FF"},
        {"0xFC is a SmallCopy of 63",
         "FC" + counting(0x20, 63) + "0F", 0, {0, 0}, 63, 1, counting(0x20, 63), repeat("FF", 63)},
        {"0x12 0x34 is a LargeCopy of 308, colour byte 15 is data",
         "12 34" + counting(0, 308) + "0F", 0, {0, 0}, 308, 1, counting(0, 308), repeat("FF", 308)},
        {"LargeCopy of 2 with high nibble 0, colour bytes 15",
         "02 02 0F 0F 0F 27 05", 0, {0, 0}, 2, 1, "0F 0F", "FF FF"},
        {"0xF3 0xFF is a LargeSkip of 4095",
         "F3 FF 17 09 0F", 0, {0, 0}, 4096, 1, repeat("00", 4095) + "09", repeat("00", 4095) + "FF"},
        {"LargeSkip of 2 with high nibble 0",
         "03 02 17 09 0F", 0, {1, 0}, 4, 1, "00 00 00 09", "00 00 00 FF"},
        {"PlayerCopy of 1 with player 2",
         "16 03 0F", 0, {0, 0}, 1, 2, "23", "13"},
        {"PlayerCopy of 1 with player 0 keeps the raw byte",
         "16 03 0F", 0, {0, 0}, 1, 0, "03", "13"},
        {"PlayerCopy with its count in the next byte",
         "06 03 01 02 03 0F", 0, {0, 0}, 3, 1, "11 12 13", "11 12 13"},
        {"PlayerCopy of colour 127 with player 8 just fits",
         "16 7F 0F", 0, {0, 0}, 1, 8, "FF", "8F"},
        {"player colour 104 gives the shadow mask value",
         "16 68 0F", 0, {0, 0}, 1, 1, "78", "78"},
        {"player colour 239 gives the opaque mask value",
         "16 EF 0F", 0, {0, 0}, 1, 0, "EF", "FF"},
        {"Fill of 32 with its count in the next byte",
         "07 20 05 0F", 0, {0, 0}, 32, 1, repeat("05", 32), repeat("FF", 32)},
        {"Fill of 2 with the count in the high nibble",
         "27 05 0F", 0, {0, 0}, 2, 1, "05 05", "FF FF"},
        {"a count byte of 15 is data",
         "07 0F 05 0F", 0, {0, 0}, 15, 1, repeat("05", 15), repeat("FF", 15)},
        {"PlayerFill of 4 in the next byte, player 1",
         "0A 04 02 0F", 0, {0, 0}, 4, 1, "12 12 12 12", "12 12 12 12"},
        {"PlayerFill of 3 in the high nibble, player 8",
         "3A 05 0F", 0, {0, 0}, 3, 8, "85 85 85", "15 15 15"},
        {"ShadowRun of 2 in the high nibble",
         "2B 0F", 0, {0, 0}, 2, 1, "78 78", "78 78"},
        {"ShadowRun of 3 in the next byte",
         "0B 03 0F", 0, {0, 0}, 3, 1, "78 78 78", "78 78 78"},
        {"ShadowRun of 3 in the high nibble",
         "3B 0F", 0, {0, 0}, 3, 1, "78 78 78", "78 78 78"},
        {"0x0E, 0x1F, 0x8E and 0xFF append nothing",
         "0E 27 05 1F 17 06 8E FF 17 07 0F", 0, {0, 0}, 4, 1, "05 05 06 07", "FF FF FF FF"},
        {"EndOfRow stops the row",
         "27 05 0F 27 06 0F", 0, {0, 1}, 3, 1, "05 05 00", "FF FF 00"},
        {"commands after an offset into the file",
         "27 05 0F 17 09 0F", 3, {0, 0}, 1, 1, "09", "FF"},
        {"EMPTY_ROW gives width zeros",
         "27 05 0F", 0, {EMPTY_ROW, EMPTY_ROW}, 5, 1, "00 00 00 00 00", "00 00 00 00 00"},
        {"EMPTY_ROW reads nothing, not even a negative offset",
         "27 05 0F", -5, {EMPTY_ROW, EMPTY_ROW}, 3, 1, "00 00 00", "00 00 00"},
        {"left padding -1 counts as 0",
         "27 05 0F", 0, {-1, 0}, 2, 1, "05 05", "FF FF"},
        {"right padding -1 marks the row empty, left padding unused",
         "27 05 0F", 0, {4, -1}, 3, 1, "00 00 00", "00 00 00"},
        {"end of file inside a SmallCopy",
         "0C 05", 0, {1, 2}, 6, 1, "00 05 00 00 00 00", "00 FF FF FF 00 00"},
        {"end of file inside a LargeCopy",
         "02 03 09", 0, {0, 0}, 3, 1, "09 00 00", "FF FF FF"},
        {"end of file in place of a Fill colour",
         "47", 0, {0, 0}, 4, 1, "00 00 00 00", "FF FF FF FF"},
        {"end of file in place of a PlayerFill colour",
         "1A", 0, {0, 0}, 1, 1, "10", "10"},
        {"end of file in place of EndOfRow",
         "27 05", 0, {0, 1}, 3, 1, "05 05 00", "FF FF 00"},
        {"command offset beyond the end",
         "27 05 0F", 10, {2, 1}, 5, 1, "00 00 00", "00 00 00"},
        {"command offset right at the end",
         "27 05 0F", 3, {0, 2}, 5, 1, "00 00", "00 00"},
        {"too many pixels are kept",
         "3B 0F", 0, {1, 1}, 2, 1, "00 78 78 78 00", "00 78 78 78 00"},
        {"too few pixels are kept",
         "17 05 0F", 0, {0, 0}, 5, 1, "05", "FF"},
        {"nine one-pixel Fills, as a colour list is stored",
         "17 01 17 02 17 03 17 04 17 05 17 06 17 07 17 08 17 09 0F", 0, {1, 0}, 10, 1,
         "00 01 02 03 04 05 06 07 08 09", "00 FF FF FF FF FF FF FF FF FF"},
        {"seven one-pixel Fills and a SmallCopy whose colours look like Fills",
         "17 01 17 02 17 03 17 04 17 05 17 06 17 07 0C 17 17 17 0F", 0, {0, 0}, 10, 1,
         "01 02 03 04 05 06 07 17 17 17", "FF FF FF FF FF FF FF FF FF FF"},
    };
    // clang-format on
    // Rows that end with EndOfRow inside the file read alike with other
    // rows' commands behind them (Fills of AA, which would show if read):
    // then the file holds enough bytes for the SSE2 loop to take them.
    const std::string behind = repeat("27 AA", 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteString bytes = hex(c.commands);
        std::vector<ByteString> files{bytes};
        if (!bytes.empty() && bytes.back() == END_OF_ROW && c.offset < int32_t(bytes.size()))
            files.push_back(hex(c.commands + " " + behind));
        for (const ByteString& file : files) {
            const Row row = decode(file, c.offset, c.outline, c.width, c.player);
            EXPECT_EQ(to_hex(row.pixels), to_hex(hex(c.pixels)));
            EXPECT_EQ(to_hex(row.mask), to_hex(hex(c.mask)));
        }
    }
}

TEST(DecodeRow, RowsOfUpTo32767BytesDecode)
{
    // 32000 + 767 transparent pixels: left padding and a LargeSkip 2 x 256 + 255.
    const Row row = decode(hex("23 FF 0F"), 0, {32000, 0}, 32767, 1);
    ASSERT_EQ(row.pixels.size(), 32767u);
    EXPECT_EQ(row.pixels, ByteString(32767, 0));
    EXPECT_EQ(row.mask, ByteString(32767, 0));

    const Row empty = decode(hex(""), 0, {EMPTY_ROW, EMPTY_ROW}, 32767, 1);
    EXPECT_EQ(empty.pixels.size(), 32767u);
}

TEST(DecodeRow, FailuresEndTheRun)
{
    struct Failing {
        const char* name;
        std::string commands;
        int32_t offset;
        OutlineEntry outline;
        int32_t width;
        int player;
    };
    const Failing cases[] = {
        {"PlayerCopy colour 128 with player 8 gives 256", "16 80 0F", 0, {0, 0}, 1, 8},
        {"PlayerFill colour 128 with player 8 gives 256", "1A 80 0F", 0, {0, 0}, 1, 8},
        {"PlayerCopy colour 240 with player 0: mask 256", "16 F0 0F", 0, {0, 0}, 1, 0},
        {"PlayerFill colour 240 with player 1: 256 in both rows", "1A F0 0F", 0, {0, 0}, 1, 1},
        {"negative command offset", "27 05 0F", -1, {0, 0}, 2, 1},
        {"LargeSkips past 32767 bytes", repeat("F3 FF", 8) + "0B 08 0F", 0, {0, 0}, 32768, 1},
        {"a copy past 32767 bytes", "04 09 0F", 0, {32767, 0}, 32767, 1},
        {"a right padding past 32767 bytes", "0F", 0, {32767, 1}, 32767, 1},
        {"an empty row of width 32768", "", 0, {EMPTY_ROW, EMPTY_ROW}, 32768, 1},
        {"131072 bytes that make nothing, then EndOfRow", repeat("00", 131072) + "0F", 0, {0, 0}, 1, 1},
    };
    for (const Failing& c : cases) {
        for (DecodeLoop loop : loops()) {
            for (const std::string& behind : {std::string(), " " + repeat("27 05", 40)}) {
                SCOPED_TRACE(std::string(c.name) + ", " + loop_name(loop) +
                             (behind.empty() ? "" : ", rows behind"));
                EXPECT_THROW(
                    decode_with(loop, hex(c.commands + behind), c.offset, c.outline, c.width, c.player),
                    Failure);
            }
        }
    }
}

// Both loops on one row: the same bytes, or both failing.
void expect_loops_agree(const ByteString& file, int32_t offset, OutlineEntry outline, int32_t width,
                        int player)
{
    bool portable_failed = false, sse2_failed = false;
    Row expected, got;
    try {
        expected = decode_with(DecodeLoop::PORTABLE, file, offset, outline, width, player);
    } catch (const Failure&) {
        portable_failed = true;
    }
    try {
        got = decode_with(DecodeLoop::SSE2, file, offset, outline, width, player);
    } catch (const Failure&) {
        sse2_failed = true;
    }
    ASSERT_EQ(sse2_failed, portable_failed);
    ASSERT_EQ(to_hex(got.pixels), to_hex(expected.pixels));
    ASSERT_EQ(to_hex(got.mask), to_hex(expected.mask));
}

// A command of any of the sixteen low nibbles with its operands. Counts are
// mostly short, sometimes up to the longest each form holds; colour bytes
// gather around the player colour limits, where a row starts to fail.
void random_command(std::mt19937& rng, ByteString& out)
{
    auto pick = [&](int below) { return int(rng() % uint32_t(below)); };
    auto colour = [&]() {
        if (pick(4) != 0) return uint8_t(pick(16));
        return uint8_t(255 - 16 * pick(9) - 2 + pick(5));  // 253 - 16 k to 257 - 16 k
    };
    const int low = pick(16);
    int high = pick(3) == 0 ? 0 : pick(16);
    if (low == 0xF && high == 0) high = 1;  // EndOfRow ends the row elsewhere
    int count = 0;
    if (low == 0x2 || low == 0x3) {  // LargeCopy, LargeSkip
        const int second = pick(4) == 0 ? pick(256) : pick(70);
        high = pick(8) == 0 ? pick(16) : 0;
        out.push_back(uint8_t(high * 16 + low));
        out.push_back(uint8_t(second));
        count = high * 256 + second;
        if (low == 0x2)
            for (int i = 0; i < count; ++i) out.push_back(colour());
        return;
    }
    if (low == 0x6 || low == 0x7 || low == 0xA || low == 0xB) {
        out.push_back(uint8_t(high * 16 + low));
        count = high;
        if (high == 0) {
            count = pick(4) == 0 ? pick(256) : pick(70);
            out.push_back(uint8_t(count));
        }
        if (low == 0x6)
            for (int i = 0; i < count; ++i) out.push_back(colour());
        if (low == 0x7 || low == 0xA) out.push_back(colour());
        return;
    }
    if (low == 0xE || low == 0xF) {
        out.push_back(uint8_t(high * 16 + low));
        return;
    }
    const uint8_t b = uint8_t(high * 16 + low);  // SmallCopy or SmallSkip
    out.push_back(b);
    if ((b & 3) == 0)
        for (int i = 0; i < (b >> 2); ++i) out.push_back(colour());
}

TEST(DecodeRow, LoopsAgreeOnRandomRows)
{
    // Rows of random commands, ended or cut short anywhere, in a file that
    // ends right behind them or holds more rows; every player number.
    if (!decode_loop_available(DecodeLoop::SSE2)) GTEST_SKIP() << "this build has no SSE2 loop";
    std::mt19937 rng(20261222);
    for (int i = 0; i < 6000; ++i) {
        ByteString file;
        const int commands = int(rng() % 40);
        for (int k = 0; k < commands; ++k) random_command(rng, file);
        if (rng() % 4 != 0) file.push_back(END_OF_ROW);
        if (rng() % 2 == 0) {
            const size_t cut = size_t(rng() % (file.size() + 1));
            file.resize(cut);
        } else {
            for (int k = int(rng() % 30); k > 0; --k) random_command(rng, file);
        }
        const int player = int(rng() % 9);
        const OutlineEntry outline{int16_t(rng() % 3 == 0 ? rng() % 40 : 0), int16_t(rng() % 20)};
        SCOPED_TRACE("row " + std::to_string(i) + ": " + to_hex(file));
        expect_loops_agree(file, 0, outline, 100, player);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(DecodeRow, LoopsAgreeOnOnePixelFills)
{
    // Stretches of one-pixel Fills of every length up to 40, after other
    // commands of every odd and even length, cut anywhere near their end.
    if (!decode_loop_available(DecodeLoop::SSE2)) GTEST_SKIP() << "this build has no SSE2 loop";
    const std::string before[] = {"", "05", "0C 01 02 03", "27 04", "16 05", "3B", "08 09 0A"};
    for (const std::string& first : before) {
        for (int run = 0; run <= 40; ++run) {
            std::string commands = first + " ";
            for (int i = 0; i < run; ++i) commands += "17 " + to_hex(ByteString{uint8_t(i * 7 + 1)}) + " ";
            const ByteString whole = hex(commands + "1A 03 0F " + repeat("17 AA", 40));
            for (size_t cut = whole.size() - 90; cut <= whole.size(); ++cut) {
                SCOPED_TRACE("after '" + first + "', " + std::to_string(run) + " Fills, cut at " +
                             std::to_string(cut));
                expect_loops_agree(ByteString(whole.begin(), whole.begin() + long(cut)), 0, {2, 1}, 100, 3);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(DecodeRow, LoopsAgreeNearTheLongestRow)
{
    // A row that reaches 32767 bytes in the middle of its commands, from
    // every distance: the SSE2 loop must hand over before it could write past
    // the room, and fail exactly where the other loop does.
    if (!decode_loop_available(DecodeLoop::SSE2)) GTEST_SKIP() << "this build has no SSE2 loop";
    const ByteString commands =
        hex(repeat("0C 01 02 03 27 04 16 05 35 5B", 12) + "0F " + repeat("27 AA", 40));
    for (int left = 32767 - 200; left <= 32767; ++left) {
        for (int right : {0, 3}) {
            SCOPED_TRACE("left " + std::to_string(left) + ", right " + std::to_string(right));
            expect_loops_agree(commands, 0, OutlineEntry{int16_t(left), int16_t(right)}, 32767, 2);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// A row decoded beside another, and that other finished after it, against
// each decoded alone: the same bytes, stops and failures, the second's
// failure only once the first is whole.
struct Alone {
    bool failed = false;
    Row row;
    int64_t stop = 0;
};

Alone decode_alone(const std::vector<uint8_t>& file, int32_t offset, OutlineEntry outline, int32_t width,
                   int player)
{
    Alone alone;
    std::vector<uint8_t> pixels(MAX_ROW_BYTES), mask(MAX_ROW_BYTES);
    try {
        const size_t n = decode_row(SlpFile{file.data(), int64_t(file.size())}, offset, outline, width,
                                    player, pixels.data(), mask.data(), &alone.stop);
        alone.row = Row{ByteString(pixels.begin(), pixels.begin() + long(n)),
                        ByteString(mask.begin(), mask.begin() + long(n))};
    } catch (const Failure&) {
        alone.failed = true;
    }
    return alone;
}

void expect_beside_agrees(const ByteString& bytes, int32_t first_offset, OutlineEntry first_outline,
                          int32_t second_offset, OutlineEntry second_outline, int32_t width, int player)
{
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    const SlpFile file{data.data(), int64_t(data.size())};
    const Alone first = decode_alone(data, first_offset, first_outline, width, player);
    const Alone second = decode_alone(data, second_offset, second_outline, width, player);
    std::vector<uint8_t> pixels(MAX_ROW_BYTES), mask(MAX_ROW_BYTES);
    std::vector<uint8_t> other_pixels(MAX_ROW_BYTES), other_mask(MAX_ROW_BYTES);
    PendingRow other{second_offset, second_outline, width, other_pixels.data(), other_mask.data()};
    int64_t stop = -1;
    size_t n = 0;
    bool failed = false;
    try {
        n = decode_row_beside(file, first_offset, first_outline, width, player, pixels.data(), mask.data(),
                              &stop, other);
    } catch (const Failure&) {
        failed = true;
    }
    ASSERT_EQ(failed, first.failed);
    if (failed) return;
    EXPECT_EQ(stop, first.stop);
    ASSERT_EQ(to_hex(ByteString(pixels.begin(), pixels.begin() + long(n))), to_hex(first.row.pixels));
    ASSERT_EQ(to_hex(ByteString(mask.begin(), mask.begin() + long(n))), to_hex(first.row.mask));
    failed = false;
    try {
        n = finish_row(file, player, other, &stop);
    } catch (const Failure&) {
        failed = true;
    }
    ASSERT_EQ(failed, second.failed);
    if (failed) return;
    EXPECT_EQ(stop, second.stop);
    ASSERT_EQ(to_hex(ByteString(other_pixels.begin(), other_pixels.begin() + long(n))),
              to_hex(second.row.pixels));
    ASSERT_EQ(to_hex(ByteString(other_mask.begin(), other_mask.begin() + long(n))), to_hex(second.row.mask));
}

// A row's commands may take MAX_ROW_COMMAND_BYTES, EndOfRow included, and
// no more: commands that make nothing would otherwise be read again for
// every row of a frame, up to the end of a file of any size. The rows below
// lie behind 5 bytes of other commands; the file goes on behind them.
TEST(DecodeRow, CommandsThatMakeNothingEndTheRunAtTheirLimit)
{
    ASSERT_EQ(MAX_ROW_COMMAND_BYTES, 131072);
    const std::string before = "27 05 05 09 0F ";  // Fill 2, SmallSkip 1, SmallSkip 2, EndOfRow
    const std::string behind = " 27 05 0F";
    // SmallCopy 0, no-pixel 0E, LargeCopy 0: 131068 bytes that make nothing.
    const std::string nothing = repeat("00", 65536) + repeat("0E", 32768) + repeat("02 00", 16382);
    struct Limit {
        const char* name;
        std::string commands;  // from offset 5
        bool fails;
    };
    const Limit cases[] = {
        {"131072 bytes, EndOfRow the last", nothing + "04 09 00 0F", false},
        {"131073 bytes, EndOfRow the last", nothing + "04 09 00 00 0F", true},
        {"more than 131072 bytes, no EndOfRow in them", nothing + "04 09 00 00" + behind, true},
    };
    for (const Limit& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteString file = hex(before + c.commands + behind);
        for (DecodeLoop loop : loops()) {
            SCOPED_TRACE(loop_name(loop));
            if (c.fails) {
                EXPECT_THROW(decode_with(loop, file, 5, {1, 2}, 4, 1), Failure);
            } else {
                const Row row = decode_with(loop, file, 5, {1, 2}, 4, 1);
                EXPECT_EQ(to_hex(row.pixels), "00 09 00 00");
                EXPECT_EQ(to_hex(row.mask), "00 FF 00 00");
            }
        }
        // Beside the row in front, and that row beside it.
        expect_beside_agrees(file, 5, {1, 2}, 0, {0, 0}, 4, 1);
        expect_beside_agrees(file, 0, {0, 0}, 5, {1, 2}, 4, 1);
    }
    // A file that ends inside the limit: the row runs to its end, as before.
    const ByteString cut = hex(before + nothing + "04 09");
    const Row row = decode(cut, 5, {1, 2}, 4, 1);
    EXPECT_EQ(to_hex(row.pixels), "00 09 00 00");
}

TEST(DecodeRow, RowsDecodedBesideEachOtherComeOutAsAlone)
{
    // Two rows of random commands one behind the other, each ended or not,
    // the file cut anywhere; paddings of every form, negative ones and those
    // that make a row too long among them; every player number, so that
    // either row may fail on its colours.
    std::mt19937 rng(20261226);
    auto padding = [&]() -> int16_t {
        switch (rng() % 8) {
        case 0:
            return -1;
        case 1:
            return int16_t(32767 - rng() % 200);
        case 2:
            return int16_t(rng() % 300);
        default:
            return int16_t(rng() % 20);
        }
    };
    for (int i = 0; i < 4000; ++i) {
        ByteString file;
        for (int k = int(rng() % 60); k > 0; --k) random_command(rng, file);
        if (rng() % 4 != 0) file.push_back(END_OF_ROW);
        const int32_t second_offset = rng() % 10 == 0 ? -int32_t(rng() % 5 + 1) : int32_t(file.size());
        for (int k = int(rng() % 60); k > 0; --k) random_command(rng, file);
        if (rng() % 4 != 0) file.push_back(END_OF_ROW);
        if (rng() % 3 == 0) file.resize(size_t(rng() % (file.size() + 1)));
        const int player = int(rng() % 9);
        SCOPED_TRACE("pair " + std::to_string(i) + ": " + to_hex(file));
        expect_beside_agrees(file, 0, OutlineEntry{padding(), padding()}, second_offset,
                             OutlineEntry{padding(), padding()}, 100, player);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Every row of every frame of an SLP file as /X reads them, with the player
// numbers from `first` to `last`; the number of rows compared.
int expect_loops_agree_on_file(const ByteString& data, const std::string& name, int first = 0, int last = 8)
{
    const SlpFile file{data.data(), int64_t(data.size())};
    const int32_t count = read_frame_count(file);
    int rows = 0;
    for (int32_t n = 1; n <= count && n <= 64 && int64_t(n) * FRAME_RECORD_SIZE < file.size; ++n) {
        const FrameRecord record = read_frame_record(file, n);
        if (record.height < 0 || record.height > 512 || record.width < 0 || record.width > 32767) continue;
        for (int32_t r = 0; r < record.height; ++r) {
            for (int player = first; player <= last; ++player) {
                SCOPED_TRACE(name + " frame " + std::to_string(n) + " row " + std::to_string(r) + " player " +
                             std::to_string(player));
                expect_loops_agree(data, read_command_offset(file, record, r),
                                   read_outline_entry(file, record, r), record.width, player);
                if (r > 0)
                    expect_beside_agrees(data, read_command_offset(file, record, r),
                                         read_outline_entry(file, record, r),
                                         read_command_offset(file, record, r - 1),
                                         read_outline_entry(file, record, r - 1), record.width, player);
                if (testing::Test::HasFatalFailure()) return rows;
            }
            ++rows;
        }
    }
    return rows;
}

TEST(DecodeRow, LoopsAgreeOnTheFuzzCorpusAndTheSample)
{
    // The SLP fuzz target's inputs, and the sample cut short at every length.
    if (!decode_loop_available(DecodeLoop::SSE2)) GTEST_SKIP() << "this build has no SSE2 loop";
    const std::string folder = std::string(PIXFORM_SOURCE_DIR) + "/fuzz/corpus/slp/";
    int files = 0;
    for (const std::string& name : test::files_in(folder)) {
        expect_loops_agree_on_file(test::read_file(folder + name), name);
        if (testing::Test::HasFatalFailure()) return;
        ++files;
    }
    EXPECT_GE(files, 4);
    const ByteString sample = test::read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP");
    ASSERT_EQ(expect_loops_agree_on_file(sample, "sample"), 12 + 5 + 8 + 7);  // the four frames' rows
    for (size_t cut = 0; cut < sample.size(); ++cut) {
        const int player = int(cut % 9);
        expect_loops_agree_on_file(ByteString(sample.begin(), sample.begin() + long(cut)),
                                   "sample cut at " + std::to_string(cut), player, player);
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace pixform
