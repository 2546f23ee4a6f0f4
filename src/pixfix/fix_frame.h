// pixfix's whole job on one file's bytes: decode the bitmap or PNG, map it
// as an image or a mask, and lay out the bytes of the frame bitmap exactly
// as /X writes one. Pure: bytes in, bytes out; opens no file, prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bmp/bmp_reader.h"
#include "pixfix/colour_map.h"
#include "pixfix/map_frame.h"

namespace pixform::pixfix {

// A BMP or PNG file by its first bytes; anything else fails.
Picture read_picture(const uint8_t* data, size_t size);

// The frame bitmap: the 1078-byte header (the /X template with this
// palette, the size fields set), then the rows bottom row first, each
// padded with 0 to a multiple of 4 bytes. `numbers` runs from the top-left
// pixel.
Bytes lay_out_bitmap(int32_t width, int32_t height, const Bytes& numbers, const Palette& palette);

struct FixedFrame {
    Bytes bitmap;       // the file to write, empty when refused
    int32_t width = 0;  // the frame's size
    int32_t height = 0;
    MissCount misses;     // an image's pixels mapped to the nearest entry
    int64_t partial = 0;  // an image's pixels of alpha 1 to 254, taken as opaque
    Bytes transparent;    // an image's pixels of alpha 0, from the top-left; empty when none
    std::string refusal;  // why a mask is refused, empty otherwise
};

// Reads, maps and lays out one file. Failures of the readers come through
// fail(); a mask of colours that are no mask colours comes back refused.
FixedFrame fix_frame(const uint8_t* data, size_t size, FrameKind kind, ColourMap& map);

}  // namespace pixform::pixfix
