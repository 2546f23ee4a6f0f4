// Reading the SLP layout by absolute offset: the zero-fill rule at the end of
// the file, the refusal of negative offsets, and the field order of frame
// records, outline entries and command-offset entries.
#include "slp/slp_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/failure.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::ByteString;
using test::hex;

// The file is shorter than a 32-bit value, so every 32-bit case runs past the end, while the
// 16-bit read first does so at offset 2. Missing bytes count as zero high bytes: at offset 1 the
// 32-bit read finds only 22 33 and gives 0x00003322.
TEST(SlpLayout, ReadsLittleEndianValuesAndZeroBeyondTheEnd)
{
    const ByteString bytes = hex("11 22 33");
    const SlpFile file = slp_file(bytes);
    struct Case {
        const char* name;
        int64_t offset;
        int32_t get8;
        int32_t get16;
        int32_t get32;
    };
    const Case cases[] = {
        {"whole value inside, 32-bit straddles", 0, 0x11, 0x2211, 0x00332211},
        {"16-bit inside, 32-bit straddles", 1, 0x22, 0x3322, 0x00003322},
        {"16-bit straddles the last byte", 2, 0x33, 0x0033, 0x00000033},
        {"right at the end", 3, 0, 0, 0},
        {"far beyond the end", 1000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A failed EXPECT does not stop the loop, so the trace tells which case it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slp_get8(file, c.offset), c.get8);
        EXPECT_EQ(slp_get_i16(file, c.offset), c.get16);
        EXPECT_EQ(slp_get_i32(file, c.offset), c.get32);
    }
}

TEST(SlpLayout, ReadsSignedValues)
{
    const ByteString bytes = hex("00 80 FF FF FF 7F");
    const SlpFile file = slp_file(bytes);
    EXPECT_EQ(slp_get_i16(file, 0), -32768);
    EXPECT_EQ(slp_get_i16(file, 2), -1);
    // Bytes 00 80 FF FF give -32768 again, now with the sign in the top byte. The cast makes the
    // unsigned literal that signed value.
    EXPECT_EQ(slp_get_i32(file, 0), int32_t(0xFFFF8000));
    EXPECT_EQ(slp_get_i32(file, 2), 0x7FFFFFFF);
}

TEST(SlpLayout, BlockReadKeepsWhatExistsAndZeroesTheRest)
{
    const ByteString bytes = hex("01 02 03 04");
    const SlpFile file = slp_file(bytes);
    uint8_t out[6];
    // The EE filler is neither file data nor zero, so a byte that slp_read leaves untouched shows
    // up.
    std::fill(out, out + 6, uint8_t(0xEE));
    slp_read(file, 2, out, 6);
    EXPECT_EQ(ByteString(out, out + 6), hex("03 04 00 00 00 00"));
    // Without a second fill, the zeros left by the first read could pass for the result of this
    // one.
    std::fill(out, out + 6, uint8_t(0xEE));
    slp_read(file, 9, out, 6);
    EXPECT_EQ(ByteString(out, out + 6), hex("00 00 00 00 00 00"));
}

TEST(SlpLayout, NegativeOffsetsFail)
{
    const ByteString bytes = hex("2E 4E 30 32 01 00 00 00");
    const SlpFile file = slp_file(bytes);
    uint8_t out[4];
    EXPECT_THROW(slp_get8(file, -1), Failure);
    EXPECT_THROW(slp_get_i16(file, -1), Failure);
    // Two of these four bytes would lie inside the file, yet the read is refused: zero-fill
    // applies past the end, not before the start.
    EXPECT_THROW(slp_get_i32(file, -2), Failure);
    EXPECT_THROW(slp_read(file, -4, out, 4), Failure);
    EXPECT_THROW(read_frame_record(file, -1), Failure);

    FrameRecord record;
    record.outline_table_offset = -8;
    record.command_table_offset = -4;
    // Entries are four bytes a row, so row 0 lies at the table offset itself, here -8 and -4.
    EXPECT_THROW(read_outline_entry(file, record, 0), Failure);
    EXPECT_THROW(read_command_offset(file, record, 0), Failure);
    // Row 2 of a table at -8 lies at offset 0 and is an ordinary read.
    EXPECT_EQ(read_outline_entry(file, record, 2).left_padding, 0x4E2E);
    // -4 + 4 * 1 is offset 0. What must not be negative is the offset of the entry, not that of
    // its table.
    EXPECT_EQ(read_command_offset(file, record, 1), 0x32304E2E);
}

// A header for `count` frames and one record whose eight fields all differ,
// placed at the record position of `frame`.
ByteString file_with_record(int32_t count, int64_t frame)
{
    // The header is 32 bytes, the size of one record, so record n lies at 32 * n with frames
    // counted from 1.
    ByteString f =
        hex("32 2E 30 4E"                                            // +0 version "2.0N"
            "00 00 00 00"                                            // +4 frame_count, set below
            "52 47 45 20 52 4C 45 20 73 68 61 70 65 20 66 69 6C 65"  // +8 "RGE RLE shape file"
            "00 00 00 00 00 00");                                    // +26 six bytes of 0
    // Only the low two bytes are set, so count must be within 0 to 65535; 1500 is stored as DC 05.
    f[4] = uint8_t(count);
    f[5] = uint8_t(count >> 8);
    // For frame 1 the size is already 32 and nothing is added. A frame of 0 would cut the header
    // away.
    f.resize(size_t(32 * frame), 0xAA);  // records of other frames: filler
    const ByteString record =
        hex("01 02 03 04"    // +0 command_table_offset 0x04030201
            "11 12 13 14"    // +4 outline_table_offset 0x14131211
            "21 22 23 24"    // +8 palette_offset
            "31 32 33 34"    // +12 properties
            "05 00 00 00"    // +16 width 5
            "03 00 00 00"    // +20 height 3
            "FE FF FF FF"    // +24 center_x -2
            "00 8B D4 82");  // +28 center_y -2100000000
    f.insert(f.end(), record.begin(), record.end());
    return f;
}

// As no two fields share a value, a reader that swaps two of them or shifts by a field fails here.
void expect_distinct_record(const FrameRecord& r)
{
    EXPECT_EQ(r.command_table_offset, 0x04030201);
    EXPECT_EQ(r.outline_table_offset, 0x14131211);
    EXPECT_EQ(r.palette_offset, 0x24232221);
    EXPECT_EQ(r.properties, 0x34333231);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(r.center_x, -2);
    EXPECT_EQ(r.center_y, -2100000000);
}

TEST(SlpLayout, FrameRecordFieldsInFileOrder)
{
    const ByteString bytes = file_with_record(1, 1);
    // Header and one record, 32 + 32. ASSERT ends the test here, as the reads below mean nothing
    // if the layout is off.
    ASSERT_EQ(bytes.size(), 64u);
    const SlpFile file = slp_file(bytes);
    EXPECT_EQ(read_frame_count(file), 1);
    expect_distinct_record(read_frame_record(file, 1));
}

// 32 * 1500 is 48000, more than a signed 16-bit offset can hold, and the count needs both of its
// low bytes.
TEST(SlpLayout, Frame1500IsReadAtOffset48000)
{
    const ByteString bytes = file_with_record(1500, 1500);
    ASSERT_EQ(bytes.size(), 48032u);
    const SlpFile file = slp_file(bytes);
    EXPECT_EQ(read_frame_count(file), 1500);
    expect_distinct_record(read_frame_record(file, 1500));
    // Frame 1499 is the filler in front of it.
    EXPECT_EQ(read_frame_record(file, 1499).center_y, int32_t(0xAAAAAAAA));
}

TEST(SlpLayout, RecordsPastTheEndReadAsZeroOrPartly)
{
    ByteString bytes = file_with_record(1, 1);
    bytes.resize(32 + 18);  // record 1 ends inside its width field
    const SlpFile file = slp_file(bytes);
    const FrameRecord partial = read_frame_record(file, 1);
    EXPECT_EQ(partial.command_table_offset, 0x04030201);
    EXPECT_EQ(partial.properties, 0x34333231);
    EXPECT_EQ(partial.width, 5);  // bytes 05 00, then two zero bytes
    EXPECT_EQ(partial.height, 0);
    EXPECT_EQ(partial.center_x, 0);

    // Record 7 would start at 224 in a file of 50 bytes. The frame count of 1 does not limit which
    // record may be asked for, and the result is zeros, not a Failure.
    const FrameRecord beyond = read_frame_record(file, 7);
    EXPECT_EQ(beyond.command_table_offset, 0);
    EXPECT_EQ(beyond.outline_table_offset, 0);
    EXPECT_EQ(beyond.width, 0);
    EXPECT_EQ(beyond.height, 0);
    EXPECT_EQ(beyond.center_x, 0);
    EXPECT_EQ(beyond.center_y, 0);
}

TEST(SlpLayout, FrameCountOfAShortFile)
{
    struct Case {
        const char* name;
        const char* bytes;
        int32_t count;
    };
    // The count at +4 follows the same zero-fill rule, so 02 01 alone reads as 258. A negative
    // count is handed back as it stands, leaving its meaning to the caller.
    const Case cases[] = {
        {"empty", "", 0},
        {"version only", "32 2E 30 4E", 0},
        {"two count bytes", "32 2E 30 4E 02 01", 0x0102},
        {"negative", "32 2E 30 4E FD FF FF FF", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteString bytes = hex(c.bytes);
        EXPECT_EQ(read_frame_count(slp_file(bytes)), c.count);
    }
}

TEST(SlpLayout, OutlineAndCommandEntriesByRow)
{
    const ByteString bytes =
        hex("00 80 00 80"    // +0 row 0 outline: EMPTY_ROW
            "02 00 FD FF"    // +4 row 1 outline: left 2, right -3
            "10 00 00 00"    // +8 row 0 command offset 16
            "34 12 00 00");  // +12 row 1 command offset 0x1234
    const SlpFile file = slp_file(bytes);
    FrameRecord record;
    // The outline table fills bytes 0 to 7 and the command table 8 to 15, so a wrong row size or a
    // mix-up of the tables reads other values.
    record.outline_table_offset = 0;
    record.command_table_offset = 8;
    EXPECT_EQ(read_outline_entry(file, record, 0).left_padding, EMPTY_ROW);
    EXPECT_EQ(read_outline_entry(file, record, 0).right_padding, EMPTY_ROW);
    EXPECT_EQ(read_outline_entry(file, record, 1).left_padding, 2);
    // FD FF is -3: paddings are signed 16-bit values, left before right.
    EXPECT_EQ(read_outline_entry(file, record, 1).right_padding, -3);
    EXPECT_EQ(read_command_offset(file, record, 0), 16);
    EXPECT_EQ(read_command_offset(file, record, 1), 0x1234);
    // Row 2 would lie at 8 + 4 * 2 = 16, exactly the file size.
    EXPECT_EQ(read_command_offset(file, record, 2), 0);  // beyond the end
}

}  // namespace
}  // namespace pixform
