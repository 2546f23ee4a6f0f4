// Record and table reading of the SLP layout.
#include "slp/slp_layout.h"

#include <cstring>

#include "host/failure.h"

namespace pixform {

void slp_read(const SlpFile& file, int64_t offset, uint8_t* out, size_t count)
{
    if (offset < 0) fail("negative offset in SLP file");
    size_t have = 0;
    if (offset < file.size) {
        int64_t left = file.size - offset;
        have = left < int64_t(count) ? size_t(left) : count;
        std::memcpy(out, file.data + offset, have);
    }
    std::memset(out + have, 0, count - have);
}

uint8_t slp_get8(const SlpFile& file, int64_t offset)
{
    if (offset < 0) fail("negative offset in SLP file");
    return offset < file.size ? file.data[offset] : 0;
}

int16_t slp_get_i16(const SlpFile& file, int64_t offset)
{
    uint8_t b[2];
    slp_read(file, offset, b, 2);
    return get_i16le(b);
}

int32_t slp_get_i32(const SlpFile& file, int64_t offset)
{
    uint8_t b[4];
    slp_read(file, offset, b, 4);
    return get_i32le(b);
}

int32_t read_frame_count(const SlpFile& file) { return slp_get_i32(file, 4); }

FrameRecord read_frame_record(const SlpFile& file, int32_t frame)
{
    uint8_t b[FRAME_RECORD_SIZE];
    slp_read(file, int64_t(frame) * FRAME_RECORD_SIZE, b, sizeof b);
    FrameRecord r;
    r.command_table_offset = get_i32le(b + 0);
    r.outline_table_offset = get_i32le(b + 4);
    r.palette_offset = get_i32le(b + 8);
    r.properties = get_i32le(b + 12);
    r.width = get_i32le(b + 16);
    r.height = get_i32le(b + 20);
    r.center_x = get_i32le(b + 24);
    r.center_y = get_i32le(b + 28);
    return r;
}

OutlineEntry read_outline_entry(const SlpFile& file, const FrameRecord& record, int64_t row)
{
    uint8_t b[4];
    slp_read(file, int64_t(record.outline_table_offset) + 4 * row, b, 4);
    return OutlineEntry{get_i16le(b + 0), get_i16le(b + 2)};
}

int32_t read_command_offset(const SlpFile& file, const FrameRecord& record, int64_t row)
{
    return slp_get_i32(file, int64_t(record.command_table_offset) + 4 * row);
}

}  // namespace pixform
