// Reads a bitmap file of any kind that image editors write into one plain
// record: its size, and per pixel a number into its colour table or a colour
// of its own. Pure: bytes in, a record out; opens no file, prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/bytes.h"

namespace pixform {

// Largest width or height a frame can have: /B stores sides as 16-bit
// signed numbers.
constexpr int64_t MAX_PICTURE_SIDE = 32767;

// A colour as 0xAARRGGBB; alpha 0xFF is opaque, 0 fully transparent.
constexpr uint32_t OPAQUE = 0xFF000000;
inline uint32_t colour_rgb(uint32_t colour) { return colour & 0xFFFFFF; }
inline bool is_fully_transparent(uint32_t colour) { return (colour >> 24) == 0; }

// A decoded picture, pixels row by row from the top-left pixel. Pictures with
// a colour table (8 bits or fewer per pixel) hold numbers into it; the others
// hold colours.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int bits_per_pixel = 0;         // as the file stores a pixel
    std::vector<uint32_t> table;    // the colour table; empty when pixels hold colours
    Bytes numbers;                  // width x height, when there is a table; each below table.size()
    std::vector<uint32_t> colours;  // width x height, when there is none
};

// Information header sizes the reader knows: OS/2 1.x, Windows 3, the two
// Adobe forms with masks inside the header, V4 and V5.
constexpr int64_t BMP_INFO_SIZES[] = {12, 40, 52, 56, 108, 124};

// Decodes a whole bitmap file. Headers of 12, 40, 52, 56, 108 and 124 bytes;
// 1, 4, 8, 16, 24 and 32 bits per pixel (16 bits without masks, also behind
// a 12-byte header, as 5-5-5); uncompressed, RLE8, RLE4 and bitfields, whose
// red, green and blue masks must be there, each one run of bits inside the
// pixel, none sharing a bit; bottom-up and top-down. Every field is checked against the
// file's length; a side above MAX_PICTURE_SIDE, or more than max_pixels
// pixels, is refused before any pixel memory is taken. Colours of a bitmap
// are always opaque: editors fill a bitmap's fourth byte with anything.
// Fails (through fail()) with a message for the user.
Picture read_bmp(const uint8_t* data, size_t size, int64_t max_pixels = MAX_PICTURE_SIDE * MAX_PICTURE_SIDE);

}  // namespace pixform
