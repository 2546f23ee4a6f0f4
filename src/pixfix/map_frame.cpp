// Image and mask mapping, and the line that names a refused mask's pixel.
// Works on decoded pictures only; the colour table does the searching.
#include "pixfix/map_frame.h"

#include <utility>

namespace pixform::pixfix {

namespace {

// Mask numbers, lowest first: when a palette gives two of them one colour,
// the lower number takes it.
constexpr int MASK_NUMBERS[] = {0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 120, 255};

// The mask number of a colour, or -1 for a colour of no mask number.
int mask_number_of(const Palette& palette, uint32_t colour)
{
    if (is_fully_transparent(colour)) return 0;
    const uint32_t rgb = colour_rgb(colour);
    for (int n : MASK_NUMBERS)
        if (palette.colour[n] == rgb) return n;
    return -1;
}

bool all_mask_numbers(const Bytes& numbers)
{
    for (uint8_t n : numbers)
        if (!is_mask_number(n)) return false;
    return true;
}

uint32_t pixel_colour(const Picture& picture, size_t i)
{
    return picture.table.empty() ? picture.colours[i] : picture.table[picture.numbers[i]];
}

size_t pixel_count(const Picture& picture) { return size_t(int64_t(picture.width) * picture.height); }

// An image's pixel that is not opaque: alpha 0 gives entry 0 and is marked,
// any other alpha is counted; the entry for such a pixel is the caller's.
uint8_t mark_see_through(FrameNumbers& frame, size_t i, size_t count, uint32_t colour)
{
    if (!is_fully_transparent(colour)) {
        ++frame.partial;
        return frame.numbers[i];
    }
    if (frame.transparent.empty()) frame.transparent.assign(count, 0);
    frame.transparent[i] = 1;
    return 0;
}

// The same for a pixel mapped by colour: a partly transparent one is mapped
// as if it were opaque.
uint8_t map_see_through(FrameNumbers& frame, size_t i, size_t count, uint32_t colour, ColourMap& map)
{
    if (is_fully_transparent(colour)) return mark_see_through(frame, i, count, colour);
    ++frame.partial;
    return map_colour(map, colour, frame.misses);
}

}  // namespace

bool is_mask_number(int number)
{
    return number == 0 || number == 255 || number == 120 || (number >= 16 && number <= 25);
}

bool table_is_palette(const std::vector<uint32_t>& table, const Palette& palette)
{
    if (table.empty() || table.size() > 256) return false;
    for (size_t i = 0; i < table.size(); ++i)
        if (colour_rgb(table[i]) != palette.colour[i]) return false;
    return true;
}

FrameNumbers map_image(Picture picture, ColourMap& map)
{
    FrameNumbers frame;
    const size_t count = pixel_count(picture);
    if (table_is_palette(picture.table, map.palette)) {
        frame.numbers = std::move(picture.numbers);
        // A palette PNG's transparency (tRNS) still counts.
        for (size_t i = 0; i < count; ++i) {
            const uint32_t colour = picture.table[frame.numbers[i]];
            if (colour < OPAQUE) frame.numbers[i] = mark_see_through(frame, i, count, colour);
        }
        return frame;
    }
    frame.numbers.resize(count);
    begin_picture(map);
    // Opaque pixels take the first branch; the others are rare.
    if (picture.table.empty()) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t colour = picture.colours[i];
            frame.numbers[i] = colour >= OPAQUE ? map_colour(map, colour, frame.misses)
                                                : map_see_through(frame, i, count, colour, map);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t colour = picture.table[picture.numbers[i]];
            frame.numbers[i] = colour >= OPAQUE ? map_colour(map, colour, frame.misses)
                                                : map_see_through(frame, i, count, colour, map);
        }
    }
    return frame;
}

FrameNumbers map_mask(Picture picture, const Palette& palette)
{
    FrameNumbers frame;
    // A whole table that is the palette keeps the game's own numbers. A
    // shorter one of the palette's first entries (a 1-bit table of two
    // blacks) numbers the file's colours only: its numbers are kept when
    // they are mask numbers, else the colours are looked up.
    if (table_is_palette(picture.table, palette) &&
        (picture.table.size() == 256 || all_mask_numbers(picture.numbers))) {
        frame.numbers = std::move(picture.numbers);
        return frame;
    }
    const size_t count = pixel_count(picture);
    // By colour. A table's entries are looked up once each.
    std::vector<int> entry_number;
    for (uint32_t colour : picture.table) entry_number.push_back(mask_number_of(palette, colour));
    frame.numbers.resize(count);
    size_t bad = count;
    for (size_t i = 0; i < count && bad == count; ++i) {
        const int n = picture.table.empty() ? mask_number_of(palette, picture.colours[i])
                                            : entry_number[picture.numbers[i]];
        if (n < 0)
            bad = i;
        else
            frame.numbers[i] = uint8_t(n);
    }
    if (bad == count) return frame;
    // By the numbers themselves, for masks written by tools that think in
    // numbers (a grey ramp, or no real palette).
    if (!picture.table.empty()) {
        bool all_mask_numbers = true;
        for (uint8_t n : picture.numbers) all_mask_numbers = all_mask_numbers && is_mask_number(n);
        if (all_mask_numbers) {
            frame.numbers = std::move(picture.numbers);
            return frame;
        }
    }
    frame.numbers.clear();
    frame.refused = true;
    frame.bad_x = int64_t(bad % size_t(picture.width));
    frame.bad_y = int64_t(bad / size_t(picture.width));
    frame.bad_colour = pixel_colour(picture, bad);
    for (size_t i = bad; i < count; ++i) {
        const int n = picture.table.empty() ? mask_number_of(palette, picture.colours[i])
                                            : entry_number[picture.numbers[i]];
        frame.bad_count += n < 0;
    }
    if (picture.table.empty()) {
        for (uint32_t colour : picture.colours)
            frame.bad_alpha_shown = frame.bad_alpha_shown || colour < OPAQUE;
    } else {
        for (uint32_t colour : picture.table)
            frame.bad_alpha_shown = frame.bad_alpha_shown || colour < OPAQUE;
    }
    return frame;
}

std::string refusal_text(const FrameNumbers& frame)
{
    const uint32_t c = frame.bad_colour;
    std::string text = "pixel (" + std::to_string(frame.bad_x) + ", " + std::to_string(frame.bad_y) +
                       ") has colour (" + std::to_string(c >> 16 & 255) + ", " +
                       std::to_string(c >> 8 & 255) + ", " + std::to_string(c & 255) + ")";
    if (frame.bad_alpha_shown) text += " and alpha " + std::to_string(c >> 24);
    return text + ", which is no mask colour (" + std::to_string(frame.bad_count) +
           (frame.bad_count == 1 ? " such pixel)" : " such pixels)");
}

}  // namespace pixform::pixfix
