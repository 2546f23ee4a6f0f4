// The palette that pixfix maps onto, and the one lookup table from any
// colour to its palette entry: the first entry of exactly that colour, or
// the nearest one. Pure; the table grows as new colours are met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixform::pixfix {

// 256 colours as 0xRRGGBB, entry 0 first.
struct Palette {
    uint32_t colour[256] = {};
};

// The palette that every bitmap of /X carries.
Palette game_palette();

// The entry nearest to a colour: the least squared distance in red, green
// and blue, the lower entry on a tie. A search over all 256 entries.
uint8_t nearest_entry(const Palette& palette, uint32_t rgb);

// What the table holds for one colour.
struct Slot {
    uint32_t key = 0;    // the colour + 1; 0 marks an empty slot
    uint32_t stamp = 0;  // the last picture that met this colour, when it is not in the palette
    uint8_t entry = 0;
    bool exact = false;  // the palette holds this very colour
};

// Colours met so far, in an open-addressed table of a power-of-two size,
// made with every palette colour at its first entry. Kept for a whole run,
// so a colour's nearest entry is searched for once.
struct ColourMap {
    Palette palette;
    std::vector<Slot> slots;
    size_t used = 0;
    uint32_t stamp = 1;  // the picture being mapped, for counting its colours
};

ColourMap make_colour_map(const Palette& palette);

// Counts of one picture's pixels whose colour is not in the palette.
struct MissCount {
    int64_t pixels = 0;
    int64_t colours = 0;  // different colours among them
};

// Starts counting for the next picture.
void begin_picture(ColourMap& map);

// The entry for a colour (0xRRGGBB); a colour that the palette lacks is
// counted in `misses`, once per picture as a colour and every time as a
// pixel.
uint8_t map_colour(ColourMap& map, uint32_t rgb, MissCount& misses);

}  // namespace pixform::pixfix
