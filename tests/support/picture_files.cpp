// PNG and true-colour bitmaps for tests: the chunk layout, the CRC and the
// zlib wrapper written out plainly, with no compression.
#include "support/picture_files.h"

#include <string>

namespace pixform::test {

namespace {

ByteString be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

uint32_t crc32(const ByteString& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFF;
}

// Length, type, data, CRC of type and data.
ByteString chunk(const std::string& type, const ByteString& data)
{
    const ByteString typed = cat({as_bytes(type), data});
    return cat({be32(uint32_t(data.size())), typed, be32(crc32(typed))});
}

// zlib: header 78 01, stored blocks of at most 65535 bytes, Adler-32.
ByteString zlib_stored(const ByteString& data)
{
    ByteString out = hex("78 01");
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, data.size() - at);
        out.push_back(at + n == data.size() ? 1 : 0);  // BFINAL, BTYPE 00
        append(out, le16(int(n)));
        append(out, le16(int(~n & 0xFFFF)));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    append(out, be32(b << 16 | a));
    return out;
}

}  // namespace

ByteString png_rgba(const PixelRows& rows)
{
    ByteString raw;
    for (const auto& row : rows) {
        raw.push_back(0);  // filter type None
        for (uint32_t c : row)
            raw.insert(raw.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    }
    const ByteString header =
        cat({be32(uint32_t(rows[0].size())),  // +0 width
             be32(uint32_t(rows.size())),     // +4 height
             hex("08 06 00 00 00")});         // depth 8, RGBA, deflate, no filter set, no interlace
    return cat({hex("89 50 4E 47 0D 0A 1A 0A"), chunk("IHDR", header), chunk("IDAT", zlib_stored(raw)),
                chunk("IEND", {})});
}

ByteString true_colour_bitmap(int bits_per_pixel, const PixelRows& rows)
{
    const size_t bytes = size_t(bits_per_pixel / 8);
    const size_t width = rows[0].size(), stride = (width * bytes + 3) / 4 * 4;
    ByteString b = cat({hex("42 4D"),
                        le32(int64_t(54 + stride * rows.size())),  // +2 file size
                        le32(0),                                   // +6 reserved
                        le32(54),                                  // +10 pixel data
                        le32(40),                                  // +14 information header size
                        le32(int64_t(width)),                      // +18 width
                        le32(int64_t(rows.size())),                // +22 height, bottom row first
                        le16(1),                                   // +26 planes
                        le16(bits_per_pixel),                      // +28 bits per pixel
                        le32(0), le32(0), le32(0), le32(0), le32(0), le32(0)});  // +30 compression .. +50
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        size_t n = 0;
        for (uint32_t c : *row) {
            b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});  // blue, green, red
            if (bytes == 4) b.push_back(uint8_t(c >> 24));
            n += bytes;
        }
        for (; n < stride; ++n) b.push_back(0);
    }
    return b;
}

}  // namespace pixform::test
