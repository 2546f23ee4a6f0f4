// One file's bytes to a frame bitmap's bytes: the choice of reader by the
// first bytes, the mapping, the layout. Opens no file, prints nothing.
#include "pixfix/fix_frame.h"

#include <cstring>
#include <utility>

#include "bmp/bmp_template.h"
#include "host/failure.h"
#include "png/png_reader.h"

namespace pixform::pixfix {

namespace {

const char* const NEITHER = "neither a BMP nor a PNG file";

}  // namespace

Picture read_picture(const uint8_t* data, size_t size)
{
    if (is_png(data, size)) return read_png(data, size);
    // The size test comes first so that a file of one byte or none is never read past its end.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return read_bmp(data, size);
    fail(NEITHER);
}

// Needs at least width * height numbers, unpadded, and sizes that are not negative.
Bytes lay_out_bitmap(int32_t width, int32_t height, const Bytes& numbers, const Palette& palette)
{
    const size_t stride = size_t(row_stride(width));
    const size_t data_size = stride * size_t(height);
    // The zero fill supplies the row padding, since the loop below copies only width bytes into
    // each row.
    Bytes out(BMP_HEADER_SIZE + data_size, 0);
    // Copied before the fields and palette below, which overwrite parts of it.
    std::memcpy(out.data(), bmp_template(), BMP_HEADER_SIZE);
    put_u32le(out.data() + BMP_FILE_SIZE_AT, uint32_t(BMP_HEADER_SIZE + data_size));  // +2 file size
    put_i32le(out.data() + BMP_WIDTH_AT, width);                                      // +18 width
    put_i32le(out.data() + BMP_HEIGHT_AT, height);                   // +22 height, bottom row first
    put_u32le(out.data() + BMP_IMAGE_SIZE_AT, uint32_t(data_size));  // +34 pixel data size
    for (int i = 0; i < 256; ++i) {                                  // +54 palette
        // Four bytes an entry: entry 255 starts at 1074 and ends the header at 1078.
        uint8_t* e = out.data() + 54 + 4 * i;
        e[0] = uint8_t(palette.colour[i]);        // blue
        e[1] = uint8_t(palette.colour[i] >> 8);   // green
        e[2] = uint8_t(palette.colour[i] >> 16);  // red
        e[3] = 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        // With height 3, the top row (y = 0) lands two strides into the pixel data and row 2 right
        // after the header.
        uint8_t* row = out.data() + BMP_HEADER_SIZE + size_t(height - 1 - y) * stride;
        if (width > 0) std::memcpy(row, numbers.data() + size_t(y) * size_t(width), size_t(width));
    }
    return out;
}

FixedFrame fix_frame(const uint8_t* data, size_t size, FrameKind kind, ColourMap& map)
{
    Picture picture = read_picture(data, size);
    // Taken now because the picture is moved from in the next statement.
    const int32_t width = picture.width, height = picture.height;
    // A mask needs only the palette; an image may also fill in the map's cells.
    FrameNumbers frame = kind == FrameKind::MASK ? map_mask(std::move(picture), map.palette)
                                                 : map_image(std::move(picture), map);
    FixedFrame fixed;
    // A refused mask leaves with an empty bitmap and a size of 0 x 0.
    if (frame.refused) {
        fixed.refusal = refusal_text(frame);
        return fixed;
    }
    fixed.width = width;
    fixed.height = height;
    fixed.misses = frame.misses;
    fixed.partial = frame.partial;
    fixed.transparent = std::move(frame.transparent);
    fixed.bitmap = lay_out_bitmap(width, height, frame.numbers, map.palette);
    return fixed;
}

}  // namespace pixform::pixfix
