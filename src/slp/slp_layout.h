// The SLP file layout: header, frame records, outline entries and
// command-offset tables, read by absolute offset from the file's bytes in
// memory. Bytes at or beyond the end read as 0; a negative offset fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "host/failure.h"

namespace pixform {

constexpr int64_t SLP_HEADER_SIZE = 32;    // fixed by the file format
constexpr int64_t FRAME_RECORD_SIZE = 32;  // fixed by the file format
constexpr int16_t EMPTY_ROW = -32768;      // both paddings of a row with no visible pixel
constexpr const char* SLP_VERSION = "2.0N";
constexpr const char* SLP_COMMENT = "RGE RLE shape file";  // then six bytes of 0

// The draw commands' command bytes and classes.
constexpr uint8_t END_OF_ROW = 0x0F;

// A view of an SLP file's bytes with the format's read rule.
struct SlpFile {
    const uint8_t* data = nullptr;
    int64_t size = 0;
};

inline SlpFile slp_file(const Bytes& bytes) { return SlpFile{bytes.data(), int64_t(bytes.size())}; }

// Reads `count` bytes at `offset` into `out`, 0 for those at or beyond the end.
// The getters are inline: the decoder calls them for every operand byte and
// the export for every row.
void slp_read(const SlpFile& file, int64_t offset, uint8_t* out, size_t count);
inline uint8_t slp_get8(const SlpFile& file, int64_t offset)
{
    if (offset < 0) fail("negative offset in SLP file");
    return offset < file.size ? file.data[offset] : 0;
}
inline int16_t slp_get_i16(const SlpFile& file, int64_t offset)
{
    if (offset >= 0 && offset <= file.size - 2) return get_i16le(file.data + offset);
    uint8_t b[2];
    slp_read(file, offset, b, 2);
    return get_i16le(b);
}
inline int32_t slp_get_i32(const SlpFile& file, int64_t offset)
{
    if (offset >= 0 && offset <= file.size - 4) return get_i32le(file.data + offset);
    uint8_t b[4];
    slp_read(file, offset, b, 4);
    return get_i32le(b);
}

struct FrameRecord {
    int32_t command_table_offset = 0;  // +0
    int32_t outline_table_offset = 0;  // +4
    int32_t palette_offset = 0;        // +8, written as 0, ignored on reading
    int32_t properties = 0;            // +12, written as 0, ignored on reading
    int32_t width = 0;                 // +16
    int32_t height = 0;                // +20
    int32_t center_x = 0;              // +24
    int32_t center_y = 0;              // +28
};

struct OutlineEntry {
    int16_t left_padding = 0;   // +0
    int16_t right_padding = 0;  // +2
};

int32_t read_frame_count(const SlpFile& file);
FrameRecord read_frame_record(const SlpFile& file, int32_t frame);
inline OutlineEntry read_outline_entry(const SlpFile& file, const FrameRecord& record, int64_t row)
{
    const int64_t at = int64_t(record.outline_table_offset) + 4 * row;
    return OutlineEntry{slp_get_i16(file, at + 0), slp_get_i16(file, at + 2)};  // +0 left, +2 right
}
inline int32_t read_command_offset(const SlpFile& file, const FrameRecord& record, int64_t row)
{
    return slp_get_i32(file, int64_t(record.command_table_offset) + 4 * row);
}

}  // namespace pixform
