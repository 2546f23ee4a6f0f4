// Picture files as other programs write them, built here byte by byte from
// pixels given as 0xAARRGGBB: PNG in RGBA (zlib's stored blocks, so every
// byte can be followed by hand) and 24- or 32-bit BMP.
#pragma once

#include <cstdint>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {

// Rows top row first, each pixel 0xAARRGGBB.
using PixelRows = std::vector<std::vector<uint32_t>>;

// An 8-bit RGBA PNG (colour type 6): IHDR, one IDAT of stored deflate
// blocks, each row with filter type 0, and IEND.
ByteString png_rgba(const PixelRows& rows);

// A bitmap of 24 or 32 bits a pixel, 40-byte header, bottom row first. At 32
// bits the fourth byte of each pixel is its alpha byte as given.
ByteString true_colour_bitmap(int bits_per_pixel, const PixelRows& rows);

}  // namespace pixform::test
