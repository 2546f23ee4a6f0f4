// The colour lookup table and the nearest-entry search behind it. The
// table's memory comes from calloc, the one allocation of the program that
// is not a container's: its pages must stay the system's zero pages.
#include "pixfix/colour_map.h"

#include <cstdlib>
#include <new>

#include "bmp/bmp_template.h"

namespace pixform::pixfix {

namespace {

constexpr size_t COLOURS = size_t(1) << 24;
constexpr uint32_t LAST_STAMP = (1u << (32 - STAMP_SHIFT)) - 1;

uint32_t* kept_table = nullptr;  // a table whose memory goes with the process

}  // namespace

void FreeMemory::operator()(uint32_t* p) const { std::free(p); }

Palette game_palette()
{
    Palette p;
    for (int i = 0; i < 256; ++i) p.colour[i] = palette_colour(i);
    return p;
}

uint8_t nearest_entry(const Palette& palette, uint32_t rgb)
{
    const int r = int(rgb >> 16 & 255), g = int(rgb >> 8 & 255), b = int(rgb & 255);
    int best = 0;
    int best_distance = 3 * 255 * 255 + 1;
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = palette.colour[i];
        const int dr = int(c >> 16 & 255) - r, dg = int(c >> 8 & 255) - g, db = int(c & 255) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {  // strictly less: the lower entry keeps a tie
            best = i;
            best_distance = distance;
        }
    }
    return uint8_t(best);
}

ColourMap make_colour_map(const Palette& palette)
{
    ColourMap map;
    map.palette = palette;
    // calloc, not a vector: zero pages of the system, not 64 MiB written.
    map.cells.reset(static_cast<uint32_t*>(std::calloc(COLOURS, sizeof(uint32_t))));
    if (!map.cells) throw std::bad_alloc();
    for (int i = 255; i >= 0; --i)  // the first entry of a colour written last
        map.cells[palette.colour[i] & 0xFFFFFF] = uint32_t(i) | KNOWN | EXACT;
    return map;
}

void keep_until_exit(ColourMap& map)
{
    std::free(kept_table);  // a table kept before, if any
    kept_table = map.cells.release();
}

void begin_picture(ColourMap& map)
{
    if (map.stamp == LAST_STAMP) {  // the stamps would wrap: start again with no colour met
        Palette palette = map.palette;
        const int64_t searched = map.searched;
        map = make_colour_map(palette);
        map.searched = searched;
    }
    ++map.stamp;
}

uint8_t map_colour_slowly(ColourMap& map, uint32_t rgb, MissCount& misses)
{
    uint32_t& cell = map.cells[rgb & 0xFFFFFF];
    if (cell == 0) {
        cell = uint32_t(nearest_entry(map.palette, rgb)) | KNOWN;
        ++map.searched;
    }
    ++misses.pixels;
    if ((cell >> STAMP_SHIFT) != map.stamp) {
        cell = (cell & ((1u << STAMP_SHIFT) - 1)) | map.stamp << STAMP_SHIFT;
        ++misses.colours;
    }
    return uint8_t(cell);
}

}  // namespace pixform::pixfix
