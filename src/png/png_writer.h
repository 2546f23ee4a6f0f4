// Writes an 8-bit RGBA picture as a PNG file's bytes in memory. The encoding
// itself is stb_image_write's; pure: pixels in, bytes out, no file opened.
#pragma once

#include <cstdint>

#include "host/bytes.h"

namespace pixform {

// `rgba` holds width x height pixels of four bytes (red, green, blue,
// alpha), top row first, rows right behind each other. Both sides must be
// 1 to 32767 and the pixels at most 1 GiB. Fails (through fail()) when the
// encoder runs out of memory.
Bytes write_png(const uint8_t* rgba, int32_t width, int32_t height);

}  // namespace pixform
