// The 1078 bytes that start every bitmap the program writes: the header of an
// uncompressed 8-bit bitmap with a 40-byte information header, then the fixed
// 256-colour palette. Also the row length rule shared by writer and reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixform {

constexpr size_t BMP_HEADER_SIZE = 1078;  // 14 + 40 header bytes, 256 x 4 palette bytes
constexpr size_t BMP_FILE_SIZE_AT = 2;
constexpr size_t BMP_WIDTH_AT = 18;
constexpr size_t BMP_HEIGHT_AT = 22;
constexpr size_t BMP_IMAGE_SIZE_AT = 34;

// The template's bytes, made once.
const uint8_t* bmp_template();

// The palette's colour i as 0xRRGGBB.
uint32_t palette_colour(int i);

// Bytes of one stored row: the width rounded up to a multiple of 4.
inline int64_t row_stride(int64_t width) { return (width + 3) / 4 * 4; }

}  // namespace pixform
