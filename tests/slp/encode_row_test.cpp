// The outline scan and the run encoder on rows described as runs of mask
// bytes and pixel bytes. Every row buffer carries three bytes behind the row
// (mask 255, pixel 0xEE), as a stored bitmap row does, which must never count.
#include <gtest/gtest.h>

#include <vector>

#include "host/failure.h"
#include "slp/encode_row.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::hex;
using test::to_hex;

struct Stretch {
    uint8_t mask;
    uint8_t pixel;
    int count;
};

struct Row {
    test::ByteString pixels;
    test::ByteString mask;
    int32_t width = 0;
};

Row make_row(const std::vector<Stretch>& runs)
{
    Row row;
    for (const Stretch& s : runs) {
        row.mask.insert(row.mask.end(), size_t(s.count), s.mask);
        row.pixels.insert(row.pixels.end(), size_t(s.count), s.pixel);
    }
    row.width = int32_t(row.mask.size());
    row.mask.insert(row.mask.end(), 3, 0xFF);  // bytes behind the row
    row.pixels.insert(row.pixels.end(), 3, 0xEE);
    return row;
}

constexpr uint8_t T = 0x00;    // transparent
constexpr uint8_t O = 0xFF;    // opaque
constexpr uint8_t SH = 0x78;   // shadow
constexpr int16_t E = -32768;  // both paddings of an empty row

struct Case {
    const char* name;
    std::vector<Stretch> runs;
    int16_t left;
    int16_t right;
    const char* commands;  // all bytes the row appends
};

TEST(EncodeRow, OutlineAndCommands)
{
    const Case cases[] = {
        {"worked example",
         {{T, 9, 2}, {O, 40, 2}, {O, 41, 1}, {SH, 77, 1}, {T, 5, 2}, {18, 3, 1}, {T, 9, 1}},
         2,
         1,
         "27 28 17 29 1B 09 1A 02 0F"},
        {"opaque 1", {{O, 5, 1}}, 0, 0, "17 05 0F"},
        {"opaque 14", {{O, 5, 14}}, 0, 0, "E7 05 0F"},
        {"opaque 15", {{O, 5, 15}}, 0, 0, "07 0F 05 0F"},
        {"opaque 255", {{O, 5, 255}}, 0, 0, "07 FF 05 0F"},
        {"opaque 256", {{O, 5, 256}}, 0, 0, "07 FF 05 07 01 05 0F"},
        {"opaque 510", {{O, 5, 510}}, 0, 0, "07 FF 05 07 FF 05 0F"},
        {"opaque 511", {{O, 5, 511}}, 0, 0, "07 FF 05 07 FF 05 07 01 05 0F"},
        {"shadow 3", {{SH, 0, 3}}, 0, 0, "3B 0F"},
        {"shadow 20", {{SH, 0, 20}}, 0, 0, "0B 14 0F"},
        {"shadow 256", {{SH, 0, 256}}, 0, 0, "0B FF 0B 01 0F"},
        {"player 14", {{19, 0, 14}}, 0, 0, "EA 03 0F"},
        {"player 15", {{19, 0, 15}}, 0, 0, "0A 0F 03 0F"},
        {"player 256", {{19, 0, 256}}, 0, 0, "0A FF 03 0A 01 03 0F"},
        {"gap 1", {{O, 5, 1}, {T, 0, 1}, {O, 5, 1}}, 0, 0, "17 05 05 17 05 0F"},
        {"gap 63", {{O, 5, 1}, {T, 0, 63}, {O, 5, 1}}, 0, 0, "17 05 FD 17 05 0F"},
        {"gap 64", {{O, 5, 1}, {T, 0, 64}, {O, 5, 1}}, 0, 0, "17 05 03 40 17 05 0F"},
        {"gap 300", {{O, 5, 1}, {T, 0, 300}, {O, 5, 1}}, 0, 0, "17 05 13 2C 17 05 0F"},
        {"gap 4095", {{O, 5, 1}, {T, 0, 4095}, {O, 5, 1}}, 0, 0, "17 05 F3 FF 17 05 0F"},
        {"paddings beyond any skip", {{T, 0, 4096}, {O, 5, 1}, {T, 0, 5000}}, 4096, 5000, "17 05 0F"},
        {"player byte 16", {{16, 0, 1}}, 0, 0, "1A 00 0F"},
        {"player byte 25", {{25, 0, 1}}, 0, 0, "1A 09 0F"},
        {"player bytes 17 17 18", {{17, 0, 2}, {18, 0, 1}}, 0, 0, "2A 01 1A 02 0F"},
        {"colour change ends an opaque run", {{O, 5, 2}, {O, 6, 1}}, 0, 0, "27 05 17 06 0F"},
        {"shadow ignores pixels", {{SH, 1, 1}, {SH, 2, 1}, {SH, 3, 1}}, 0, 0, "3B 0F"},
        {"player ignores pixels", {{16, 1, 1}, {16, 2, 1}}, 0, 0, "2A 00 0F"},
        {"all zero", {{T, 7, 6}}, E, E, ""},
        {"width 0", {}, E, E, ""},
        {"single pixel at 5 of 8", {{T, 0, 4}, {O, 0x2A, 1}, {T, 0, 3}}, 4, 3, "17 2A 0F"},
        // Mask bytes of no class are visible to the outline scan and are
        // skipped together with the transparent pixels around them.
        {"no class 1 inside a gap",
         {{O, 5, 1}, {T, 0, 1}, {1, 9, 1}, {T, 0, 1}, {O, 5, 1}},
         0,
         0,
         "17 05 0D 17 05 0F"},
        {"no class 26 alone", {{O, 5, 1}, {26, 9, 1}, {O, 5, 1}}, 0, 0, "17 05 05 17 05 0F"},
        {"no class 119 121 254 join one gap",
         {{SH, 0, 1}, {119, 0, 1}, {T, 0, 2}, {121, 0, 1}, {254, 0, 1}, {SH, 0, 1}},
         0,
         0,
         "1B 15 1B 0F"},
        {"no class at both ends",
         {{T, 0, 1}, {1, 0, 1}, {O, 5, 1}, {254, 0, 1}, {T, 0, 2}},
         1,
         2,
         "05 17 05 05 0F"},
        {"no class only", {{15, 0, 3}}, 0, 0, "0D 0F"},
        {"no class makes a gap of 64",
         {{O, 5, 1}, {T, 0, 60}, {200, 0, 4}, {O, 5, 1}},
         0,
         0,
         "17 05 03 40 17 05 0F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row row = make_row(c.runs);
        const OutlineEntry outline = scan_outline(row.mask.data(), row.width);
        EXPECT_EQ(outline.left_padding, c.left);
        EXPECT_EQ(outline.right_padding, c.right);
        Bytes out{0xAA};  // the encoder appends behind what is there
        encode_row(row.pixels.data(), row.mask.data(), row.width, outline, out);
        EXPECT_EQ(to_hex(out), to_hex(hex(std::string("AA ") + c.commands)));
    }
}

TEST(EncodeRow, GapOf4096Fails)
{
    const struct {
        const char* name;
        std::vector<Stretch> runs;
    } cases[] = {
        {"transparent 4096", {{O, 5, 1}, {T, 0, 4096}, {O, 5, 1}}},
        {"transparent 4095 and one of no class", {{O, 5, 1}, {T, 0, 4095}, {1, 0, 1}, {O, 5, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Row row = make_row(c.runs);
        const OutlineEntry outline = scan_outline(row.mask.data(), row.width);
        Bytes out;
        EXPECT_THROW(encode_row(row.pixels.data(), row.mask.data(), row.width, outline, out), Failure);
    }
}

}  // namespace
}  // namespace pixform
