// Record and table reading of the SLP layout.
#include "slp/slp_layout.h"

#include <cstring>

#include "host/failure.h"

namespace pixform {

// Copies the part of a request that lies inside the file and zeroes the rest, so a truncated file
// gives zero fields, not an error. Frame records are decoded from such a copy.
void slp_read(const SlpFile& file, int64_t offset, uint8_t* out, size_t count)
{
    if (offset < 0) fail("negative offset in SLP file");
    size_t have = 0;
    if (offset < file.size) {
        int64_t left = file.size - offset;
        // With size 10, offset 8 and count 4, two bytes are copied and two zeroed.
        have = left < int64_t(count) ? size_t(left) : count;
        std::memcpy(out, file.data + offset, have);
    }
    std::memset(out + have, 0, count - have);
}

int32_t read_frame_count(const SlpFile& file) { return slp_get_i32(file, 4); }

FrameRecord read_frame_record(const SlpFile& file, int32_t frame)
{
    uint8_t b[FRAME_RECORD_SIZE];
    // Frame 1 starts at byte 32, just past the header.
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

}  // namespace pixform
