// The colour lookup table and the nearest-entry search behind it.
#include "pixfix/colour_map.h"

#include "bmp/bmp_template.h"

namespace pixform::pixfix {

namespace {

constexpr size_t FIRST_SIZE = 1024;  // room for the palette's colours and as many again

size_t slot_of(uint32_t key, size_t mask)
{
    uint32_t h = key * 0x9E3779B1u;  // Fibonacci hashing: neighbouring colours spread out
    return size_t(h ^ (h >> 15)) & mask;
}

Slot& find_slot(std::vector<Slot>& slots, uint32_t key)
{
    const size_t mask = slots.size() - 1;
    size_t i = slot_of(key, mask);
    while (slots[i].key != 0 && slots[i].key != key) i = (i + 1) & mask;
    return slots[i];
}

void grow(ColourMap& map)
{
    std::vector<Slot> old;
    old.swap(map.slots);
    map.slots.assign(old.size() * 2, Slot{});
    for (const Slot& s : old)
        if (s.key != 0) find_slot(map.slots, s.key) = s;
}

}  // namespace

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
    map.slots.assign(FIRST_SIZE, Slot{});
    for (int i = 0; i < 256; ++i) {
        Slot& s = find_slot(map.slots, (palette.colour[i] & 0xFFFFFF) + 1);
        if (s.key != 0) continue;  // a later copy of a colour: the first entry keeps it
        s.key = (palette.colour[i] & 0xFFFFFF) + 1;
        s.entry = uint8_t(i);
        s.exact = true;
        ++map.used;
    }
    return map;
}

void begin_picture(ColourMap& map) { ++map.stamp; }

uint8_t map_colour(ColourMap& map, uint32_t rgb, MissCount& misses)
{
    const uint32_t key = (rgb & 0xFFFFFF) + 1;
    Slot* s = &find_slot(map.slots, key);
    if (s->key == 0) {
        if (2 * (map.used + 1) > map.slots.size()) {  // at most half full: probes stay short
            grow(map);
            s = &find_slot(map.slots, key);
        }
        s->key = key;
        s->entry = nearest_entry(map.palette, rgb);
        s->exact = false;
        ++map.used;
    }
    if (!s->exact) {
        ++misses.pixels;
        if (s->stamp != map.stamp) {
            s->stamp = map.stamp;
            ++misses.colours;
        }
    }
    return s->entry;
}

}  // namespace pixform::pixfix
