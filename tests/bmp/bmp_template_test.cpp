// The 1078 bytes that start every written bitmap: the header fields of a
// 1 x 1 image, spot entries of the palette, and the stored row length.
#include "bmp/bmp_template.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace pixform {
namespace {

using test::ByteString;
using test::hex;
using test::to_hex;

ByteString template_bytes(size_t from, size_t count)
{
    const uint8_t* t = bmp_template();
    return ByteString(t + from, t + from + count);
}

TEST(BmpTemplate, HeaderOfA1By1Image)
{
    const ByteString expected =
        hex("42 4D"          // +0 signature "BM"
            "3A 04 00 00"    // +2 file size 1082
            "00 00 00 00"    // +6 two reserved fields
            "36 04 00 00"    // +10 pixel data at 1078
            "28 00 00 00"    // +14 information header of 40 bytes
            "01 00 00 00"    // +18 width 1
            "01 00 00 00"    // +22 height 1, bottom row first
            "01 00"          // +26 one plane
            "08 00"          // +28 8 bits per pixel
            "00 00 00 00"    // +30 no compression
            "04 00 00 00"    // +34 4 bytes of pixel data
            "12 0B 00 00"    // +38 2834 pixels per metre across
            "12 0B 00 00"    // +42 2834 pixels per metre down
            "00 01 00 00"    // +46 256 colours used
            "00 01 00 00");  // +50 256 important colours
    ASSERT_EQ(expected.size(), 54u);
    EXPECT_EQ(to_hex(template_bytes(0, 54)), to_hex(expected));
    EXPECT_EQ(BMP_HEADER_SIZE, 54u + 256u * 4u);
}

TEST(BmpTemplate, PaletteEntriesAreBlueGreenRedZero)
{
    struct Case {
        int entry;
        const char* bytes;
    };
    const Case cases[] = {
        {0, "00 00 00 00"},    // 000000
        {10, "FF 00 A3 00"},   // A300FF, the first colour
        {16, "FF F7 E3 00"},   // E3F7FF, the first player colour
        {120, "37 37 37 00"},  // 373737, the shadow class
        {151, "01 01 FF 00"},  // FF0101
        {245, "FD FD FD 00"},  // FDFDFD, the last colour before the black run
        {255, "FF FF FF 00"},  // FFFFFF, the opaque class
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(to_hex(template_bytes(54 + 4 * size_t(c.entry), 4)), c.bytes);
    }
}

TEST(BmpTemplate, BlackEntries)
{
    const int runs[][2] = {{0, 9}, {246, 254}};
    for (const auto& run : runs) {
        for (int entry = run[0]; entry <= run[1]; ++entry) {
            SCOPED_TRACE(entry);
            EXPECT_EQ(to_hex(template_bytes(54 + 4 * size_t(entry), 4)), "00 00 00 00");
        }
    }
}

TEST(BmpTemplate, RowStrideRoundsUpToFour)
{
    const int64_t cases[][2] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {32767, 32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(row_stride(c[0]), c[1]);
    }
}

}  // namespace
}  // namespace pixform
