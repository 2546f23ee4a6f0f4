// One row's draw commands against the pixel row and mask row they must give:
// every command kind and count form, the bytes that produce nothing, the
// paddings and their negative forms, the end of the file inside a row, and
// the cases that end the run.
#include "slp/decode_row.h"

#include <gtest/gtest.h>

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

Row decode(const ByteString& bytes, int32_t offset, OutlineEntry outline, int32_t width, int player)
{
    // Exactly the room the decoder may use, so a write past it is caught by
    // the sanitizer build.
    std::vector<uint8_t> pixels(MAX_ROW_BYTES), mask(MAX_ROW_BYTES);
    const size_t n = decode_row(slp_file(bytes), offset, outline, width, player, pixels.data(), mask.data());
    return Row{ByteString(pixels.begin(), pixels.begin() + long(n)),
               ByteString(mask.begin(), mask.begin() + long(n))};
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
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row row = decode(hex(c.commands), c.offset, c.outline, c.width, c.player);
        EXPECT_EQ(to_hex(row.pixels), to_hex(hex(c.pixels)));
        EXPECT_EQ(to_hex(row.mask), to_hex(hex(c.mask)));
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
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decode(hex(c.commands), c.offset, c.outline, c.width, c.player), Failure);
    }
}

}  // namespace
}  // namespace pixform
