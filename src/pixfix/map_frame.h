// Turns a decoded picture into the numbers of a frame bitmap: palette entries
// for an image, mask numbers for a mask. Pure: a record in, numbers (or the
// reason a mask is refused) out.
#pragma once

#include <cstdint>
#include <string>

#include "bmp/bmp_reader.h"
#include "pixfix/colour_map.h"

namespace pixform::pixfix {

enum class FrameKind { IMAGE, MASK };

// A frame's numbers, width x height from the top-left pixel, or a refusal.
// The mappers take the picture by value, so that a caller done with it
// moves it in and its numbers are kept without a copy.
struct FrameNumbers {
    Bytes numbers;
    MissCount misses;     // an image's pixels whose colour the palette lacks
    int64_t partial = 0;  // an image's pixels of alpha 1 to 254, mapped as opaque
    Bytes transparent;    // an image's pixels of alpha 0 as 1, the others 0; empty when none is
    bool refused = false;
    int64_t bad_x = 0, bad_y = 0;  // a refused mask's first pixel of no mask colour
    uint32_t bad_colour = 0;       // its colour, 0xAARRGGBB
    bool bad_alpha_shown = false;  // the picture has alpha: the refusal names the pixel's
    int64_t bad_count = 0;         // the mask's pixels of no mask colour
};

// Whether a colour table holds the palette's colours, entry for entry (a
// shorter table: its entries are the palette's first ones).
bool table_is_palette(const std::vector<uint32_t>& table, const Palette& palette);

// An image: a table that is the palette keeps its numbers; otherwise each
// pixel becomes its colour's entry in the map (fully transparent: entry 0,
// marked in `transparent`; partly transparent: by its colour, counted).
FrameNumbers map_image(Picture picture, ColourMap& map);

// A mask, in this order: a table that is the palette keeps its numbers;
// when every pixel has the colour of a mask number in the palette (fully
// transparent counts as 0), it becomes that number; when the picture has a
// table and every pixel's number is a mask number, the numbers are kept;
// otherwise the mask is refused at its first pixel of no mask colour, and
// all such pixels are counted.
FrameNumbers map_mask(Picture picture, const Palette& palette);

// The mask numbers: 0 transparent, 16 to 25 player colour, 120 shadow, 255
// opaque.
bool is_mask_number(int number);

// "pixel (12, 7) has colour (200, 10, 10), which is no mask colour (3 such
// pixels)", with "and alpha 3" behind the colour when the picture has alpha.
std::string refusal_text(const FrameNumbers& frame);

}  // namespace pixform::pixfix
