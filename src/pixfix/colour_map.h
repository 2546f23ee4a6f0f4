// The palette that pixfix maps onto, and the one lookup table from any
// colour to its palette entry: the first entry of exactly that colour, or
// the nearest one. Pure; the table fills in as new colours are met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

struct FreeMemory {
    void operator()(uint32_t* p) const;
};

// One 32-bit cell for each of the 2^24 colours: 0 for a colour not met yet,
// else its entry (bits 0-7), KNOWN, EXACT when the palette holds the very
// colour, and the last picture that met a colour the palette lacks (from
// bit 10). The 64 MiB are taken from the system as zero pages that cost
// nothing until a colour is met, so a frame set touches a few pages. Kept
// for a whole run: a colour's nearest entry is searched for once.
struct ColourMap {
    Palette palette;
    std::unique_ptr<uint32_t[], FreeMemory> cells;
    uint32_t stamp = 1;    // the picture being mapped, for counting its colours
    int64_t searched = 0;  // colours whose nearest entry was searched for
};

constexpr uint32_t KNOWN = 1u << 8;
constexpr uint32_t EXACT = 1u << 9;
constexpr int STAMP_SHIFT = 10;

ColourMap make_colour_map(const Palette& palette);

// At the end of a run: the table's pages go with the process, all at once,
// instead of back to the system page by page before it ends. The memory
// stays reachable until then.
void keep_until_exit(ColourMap& map);

// Counts of one picture's pixels whose colour is not in the palette.
struct MissCount {
    int64_t pixels = 0;
    int64_t colours = 0;  // different colours among them
};

// Starts counting for the next picture.
void begin_picture(ColourMap& map);

// The search and the bookkeeping behind map_colour, for a colour not met
// yet or not in the palette.
uint8_t map_colour_slowly(ColourMap& map, uint32_t rgb, MissCount& misses);

// The entry for a colour (0xRRGGBB); a colour that the palette lacks is
// counted in `misses`, once per picture as a colour and every time as a
// pixel.
inline uint8_t map_colour(ColourMap& map, uint32_t rgb, MissCount& misses)
{
    const uint32_t cell = map.cells[rgb & 0xFFFFFF];
    if (cell & EXACT) return uint8_t(cell);
    return map_colour_slowly(map, rgb, misses);
}

}  // namespace pixform::pixfix
