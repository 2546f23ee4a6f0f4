// Little-endian integer helpers shared by every file format of the program.
// They work on plain byte buffers; bounds are the caller's business.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace pixform {

using Bytes = std::vector<uint8_t>;

inline uint16_t get_u16le(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t get_i16le(const uint8_t* p) { return int16_t(get_u16le(p)); }
inline uint32_t get_u32le(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t get_i32le(const uint8_t* p) { return int32_t(get_u32le(p)); }

inline void put_u16le(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put_i16le(uint8_t* p, int16_t v) { put_u16le(p, uint16_t(v)); }
inline void put_u32le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void put_i32le(uint8_t* p, int32_t v) { put_u32le(p, uint32_t(v)); }

// Appending forms, for records built field by field.
inline void append_i16le(Bytes& out, int16_t v)
{
    uint8_t b[2];
    put_i16le(b, v);
    out.insert(out.end(), b, b + 2);
}
inline void append_i32le(Bytes& out, int32_t v)
{
    uint8_t b[4];
    put_i32le(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace pixform
