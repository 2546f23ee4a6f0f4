// Reads a PNG file of any colour type and depth into the same picture record
// as the bitmap reader, keeping the stored numbers of a palette image. The
// decoding itself is stb_image's; pure: bytes in, a record out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmp/bmp_reader.h"

namespace pixform {

// Whether the bytes begin with the PNG signature.
bool is_png(const uint8_t* data, size_t size);

// Palette images (colour type 3) give their table (alpha from tRNS) and
// numbers; 8-bit greyscale gives the grey ramp as its table and the grey
// values as numbers, so a mask saved as grey numbers keeps them; every other
// kind gives colours with their alpha, 16-bit channels cut to their high
// byte. A side above MAX_PICTURE_SIDE is refused before decoding. Fails
// (through fail()) with a message for the user; memory that stb_image
// cannot get throws std::bad_alloc, as every allocation of the program does.
Picture read_png(const uint8_t* data, size_t size);

}  // namespace pixform
