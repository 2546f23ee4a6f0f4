// PNG files built chunk by chunk for the tests: the CRC-32 and Adler-32
// written out plainly, zlib streams of stored blocks (every pixel byte in
// the test) and of one long run of zeros, the header chunk and whole files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {

inline ByteString be32(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

inline uint32_t crc32(const ByteString& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

inline uint32_t adler32(const ByteString& bytes)
{
    uint32_t a = 1, b = 0;
    for (uint8_t x : bytes) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

inline ByteString chunk(const std::string& type, const ByteString& data)
{
    ByteString body(type.begin(), type.end());
    append(body, data);
    ByteString c = be32(uint32_t(data.size()));  // +0 length
    append(c, body);                             // +4 type, +8 data
    append(c, be32(crc32(body)));                // CRC of type and data
    return c;
}

// A zlib stream of one stored block: header 78 01, the block (final, not
// compressed, length and its complement), then the Adler-32 of the data.
inline ByteString zlib_stored(const ByteString& raw)
{
    ByteString z = hex("78 01 01");
    const uint16_t n = uint16_t(raw.size());
    append(z, {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    append(z, raw);
    append(z, be32(adler32(raw)));
    return z;
}

// A zlib stream of `count` zero bytes (count >= 1) in one block of the fixed
// codes: a literal 0, then copies of 258 bytes from 1 back (length code 285,
// 8 bits 11000101; distance code 0, 5 bits), the rest as literals, the end
// code. About 13 bits for 258 bytes, so a gigabyte of rows fits in 7 MB.
inline ByteString zlib_zeros(uint64_t count)
{
    ByteString z = hex("78 01");
    uint64_t bits = 0;
    int used = 0;
    auto put = [&](uint32_t value, int length) {  // value's bits, least significant first
        for (int i = 0; i < length; ++i) {
            bits |= uint64_t(value >> i & 1) << used;
            if (++used == 8) {
                z.push_back(uint8_t(bits));
                bits = 0;
                used = 0;
            }
        }
    };
    auto put_code = [&](uint32_t code, int length) {  // Huffman codes go most significant bit first
        for (int i = length - 1; i >= 0; --i) put(code >> i & 1, 1);
    };
    put(1, 1);          // final block
    put(1, 2);          // fixed codes
    put_code(0x30, 8);  // literal 0
    uint64_t left = count - 1;
    for (; left >= 258; left -= 258) {
        put_code(0xC5, 8);  // length 258
        put_code(0, 5);     // distance 1
    }
    for (; left > 0; --left) put_code(0x30, 8);
    put_code(0, 7);  // end of block
    if (used > 0) z.push_back(uint8_t(bits));
    const uint32_t a = 1, b = uint32_t(count % 65521);  // Adler-32 of zeros
    append(z, be32(b << 16 | a));
    return z;
}

inline ByteString ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type,
                       uint8_t interlace = 0)
{
    ByteString d = be32(width);  // +0 width
    append(d, be32(height));     // +4 height
    append(d,
           {depth, colour_type, 0, 0, interlace});  // +8 depth, colour type, compression, filter, interlace
    return chunk("IHDR", d);
}

// A whole file: the signature, IHDR, the chunks given, the zlib stream of
// the rows (each with its filter byte) in one IDAT, IEND.
inline ByteString png_of_stream(const ByteString& header, const std::vector<ByteString>& chunks,
                                const ByteString& stream)
{
    ByteString f = hex("89 50 4E 47 0D 0A 1A 0A");
    append(f, header);
    for (const ByteString& c : chunks) append(f, c);
    append(f, chunk("IDAT", stream));
    append(f, chunk("IEND", {}));
    return f;
}

// The same with the rows in hex, stored as they are.
inline ByteString png(const ByteString& header, const std::vector<ByteString>& chunks,
                      const std::string& raw_rows)
{
    return png_of_stream(header, chunks, zlib_stored(hex(raw_rows)));
}

}  // namespace pixform::test
