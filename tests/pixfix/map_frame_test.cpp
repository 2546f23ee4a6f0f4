// Image and mask mapping on pictures built here: which rule takes a
// picture (its table is the palette; colours; stored mask numbers), the
// transparent pixels of a PNG, and the refusal that names the first pixel
// of no mask colour.
#include "pixfix/map_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::pixfix {
namespace {

using test::hex;
using test::to_hex;

// Small pictures made in memory go through map_image or map_mask, and outcome turns the result
// into one line that is compared with the expected text. with_table and with_colours fill
// different fields of Picture, numbers with a table or plain AARRGGBB colours. game_table and
// grey_ramp supply tables whose colours and length decide which mapping rule applies. Most
// expected numbers are written out for the game's palette, so they depend on the colours
// game_palette returns.
constexpr uint32_t O = 0xFF000000;  // opaque

// numbers is hex text with one byte per pixel, row by row, whatever depth a case's name speaks of:
// the "1-bit table" is one of two entries, and bits_per_pixel stays 8. The caller must give width
// times height bytes.
Picture with_table(int32_t width, int32_t height, std::vector<uint32_t> table, const std::string& numbers)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bits_per_pixel = 8;
    p.table = std::move(table);
    p.numbers = hex(numbers);
    return p;
}

// Takes width times height colours and leaves the table empty. A colour written without O or
// another alpha is fully transparent.
Picture with_colours(int32_t width, int32_t height, std::vector<uint32_t> colours)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bits_per_pixel = 32;
    p.colours = std::move(colours);
    return p;
}

// Entry g is the opaque grey (g, g, g), so a pixel's number is also its grey value: number 78 has
// colour 787878.
std::vector<uint32_t> grey_ramp()
{
    std::vector<uint32_t> t;
    for (uint32_t g = 0; g < 256; ++g) t.push_back(O | g << 16 | g << 8 | g);
    return t;
}

// With fewer than 256 entries this is the start of the palette, as a picture of low depth would
// carry it. entries must not exceed the palette's length.
std::vector<uint32_t> game_table(size_t entries)
{
    const Palette p = game_palette();
    std::vector<uint32_t> table;
    for (size_t i = 0; i < entries; ++i) table.push_back(O | p.colour[i]);  // opaque, as readers give them
    return table;
}

// The numbers as hex, or the refusal.
std::string outcome(const FrameNumbers& f)
{
    if (f.refused) return "refused: " + refusal_text(f);
    std::string text = to_hex(f.numbers) + " misses " + std::to_string(f.misses.pixels) + "/" +
                       std::to_string(f.misses.colours);
    // These parts appear only when there is something to report, so an expected text without them
    // also claims that no pixel was partly transparent and that there are no transparent marks.
    if (f.partial > 0) text += " partial " + std::to_string(f.partial);
    if (!f.transparent.empty()) text += " transparent " + to_hex(f.transparent);
    return text;
}

// "(r, g, b)" of a palette colour, as a refusal names it.
std::string colour_text(uint32_t rgb)
{
    // Shifts bind tighter than & in C++, so each part is moved down and then cut to 8 bits:
    // 0xC80A0A gives (200, 10, 10).
    return "(" + std::to_string(rgb >> 16 & 255) + ", " + std::to_string(rgb >> 8 & 255) + ", " +
           std::to_string(rgb & 255) + ")";
}

struct Case {
    const char* name;
    Picture picture;
    std::string expected;
};

TEST(MapImage, KeepsThePalettesNumbersOrMapsEachColour)
{
    // The misses are pixels, then distinct colours: FFFFFE twice and FEFEFF once give 3/2. A
    // partly transparent pixel is mapped by its colour and can be a miss as well, as 01FFFFFE is
    // in the case with partial 3.
    const std::vector<Case> cases = {
        {"a table that is the palette keeps its numbers, black copies too",
         with_table(3, 1, game_table(256), "03 01 F6"), "03 01 F6 misses 0/0"},
        {"a shorter table of the palette's first entries keeps them",
         with_table(3, 1, game_table(16), "0F 01 0A"), "0F 01 0A misses 0/0"},
        {"a 1-bit table of two blacks, the palette's first entries, keeps them: the same colour",
         with_table(3, 1, game_table(2), "00 01 01"), "00 01 01 misses 0/0"},
        {"a table of its own is mapped by colour",
         with_table(2, 2, {O | 0xFFFFFF, O | 0x000000, O | 0xFFDBB3}, "00 01 02 01"),
         "FF 00 50 00 misses 0/0"},
        {"colours: black is entry 0, the others their first entry",
         with_colours(4, 1, {O | 0x000000, O | 0x010101, O | 0xFFFFFF, O | 0xFEFEFE}),
         "00 BB FF 70 misses 0/0"},
        {"colours the palette lacks: the nearest, counted",
         with_colours(3, 1, {O | 0xFFFFFE, O | 0xFFFFFE, O | 0xFEFEFF}), "FF FF 70 misses 3/2"},
        {"a fully transparent pixel is entry 0, marked, and not counted as a miss",
         with_colours(3, 1, {0x00FF0000, 0x00FFFFFE, O | 0xFFFFFF}),
         "00 00 FF misses 0/0 transparent 01 01 00"},
        {"partly transparent pixels keep their colour and are counted",
         with_colours(3, 1, {0x80FFFFFF, 0x01FFFFFE, 0xFEFFDBB3}), "FF FF 50 misses 1/1 partial 3"},
        {"alpha 255 everywhere changes nothing", with_colours(2, 1, {O | 0xFFFFFF, O | 0x000000}),
         "FF 00 misses 0/0"},
        {"a transparent table entry is entry 0, marked",
         with_table(2, 1, {0x00FFFFFF, O | 0xFFFFFF}, "00 01"), "00 FF misses 0/0 transparent 01 00"},
        {"a table that is the palette with a transparent and a partly transparent entry",
         [] {
             // The two entries lose alpha but keep their colour, so the table still matches the
             // palette. Of the pixels 50 70 FF 50, both 50s become 00 and are marked, while 70
             // keeps its number and adds 1 to partial.
             std::vector<uint32_t> t = game_table(256);
             t[0x50] &= 0x00FFFFFF;  // alpha 0
             t[0x70] &= 0x80FFFFFF;  // alpha 128
             return with_table(4, 1, t, "50 70 FF 50");
         }(),
         "00 70 FF 00 misses 0/0 partial 1 transparent 01 00 00 01"},
    };
    // One map serves the cases in turn, so a result must not depend on the pictures mapped before
    // it.
    ColourMap map = make_colour_map(game_palette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(map_image(c.picture, map)), c.expected);
    }
}

TEST(MapMask, TakesThePalettesNumbersThenColoursThenStoredNumbersThenRefuses)
{
    // The rules show their order where they disagree. With the table white, 373737, black, the
    // numbers 00 01 02 become FF 78 00, because colours are tried before stored numbers. In the
    // grey ramp 78 has colour 787878, which is no mask colour, so 00 FF 78 10 passes by its
    // numbers. With a 07 among them that rule fails too, and both 07 and 78 count as refused
    // pixels. Pixels run row by row: in a picture 3 wide, index 4 is pixel (1, 1).
    const std::vector<Case> cases = {
        {"a table that is the palette keeps its numbers, whatever they are",
         with_table(3, 1, game_table(256), "01 FF 4D"), "01 FF 4D misses 0/0"},
        {"a shorter table of the palette's first entries keeps numbers that are all mask numbers",
         with_table(3, 1, game_table(200), "00 78 19"), "00 78 19 misses 0/0"},
        {"a 1-bit table of two blacks, the palette's first entries: 1 is no mask number, black is 0",
         with_table(3, 1, game_table(2), "00 01 01"), "00 00 00 misses 0/0"},
        {"a 4-bit table of the palette's first 16 entries: every black entry is 0",
         with_table(3, 1, game_table(16), "00 05 09"), "00 00 00 misses 0/0"},
        {"a short table of the palette's first entries, a number of no mask colour: refused",
         with_table(2, 1, game_table(16), "00 0A"),
         "refused: pixel (1, 0) has colour " + colour_text(game_palette().colour[0x0A]) +
             ", which is no mask colour (1 such pixel)"},
        {"colours of mask numbers become the numbers",
         with_colours(5, 1, {O | 0x000000, O | 0xFFFFFF, O | 0x373737, O | 0xE3F7FF, O | 0x000057}),
         "00 FF 78 10 19 misses 0/0"},
        {"a fully transparent pixel is 0", with_colours(2, 1, {0x00C80A0A, O | 0xFFFFFF}),
         "00 FF misses 0/0"},
        {"a table of its own whose colours are mask colours",
         with_table(3, 1, {O | 0xFFFFFF, O | 0x000000, O | 0x373737}, "00 01 02"), "FF 00 78 misses 0/0"},
        {"colours come before stored numbers: the entries' colours win",
         with_table(3, 1, {O | 0xFFFFFF, O | 0x373737, O | 0x000000}, "00 01 02"), "FF 78 00 misses 0/0"},
        {"a grey ramp of mask numbers keeps the numbers", with_table(4, 1, grey_ramp(), "00 FF 78 10"),
         "00 FF 78 10 misses 0/0"},
        {"colours of no mask number: the first one from the top-left is named, all are counted",
         with_colours(3, 2, {O, O | 0xFFFFFF, O, O | 0xFFFFFF, O | 0xC80A0A, O | 0x0A0AC8}),
         "refused: pixel (1, 1) has colour (200, 10, 10), which is no mask colour (2 such pixels)"},
        {"stored numbers that are no mask numbers are refused by colour (78 is grey 120, not shadow)",
         with_table(2, 2, grey_ramp(), "00 FF 07 78"),
         "refused: pixel (0, 1) has colour (7, 7, 7), which is no mask colour (2 such pixels)"},
        {"a soft edge: a picture with alpha names the pixel's alpha",
         with_colours(4, 1, {O | 0xFFFFFF, 0x03FFAAAA, 0x00FFFFFF, 0x80373738}),
         "refused: pixel (1, 0) has colour (255, 170, 170) and alpha 3, which is no mask colour (2 such "
         "pixels)"},
        {"a picture with alpha names it also for an opaque pixel",
         with_colours(2, 1, {0x00000000, O | 0x0D0D0D}),
         "refused: pixel (1, 0) has colour (13, 13, 13) and alpha 255, which is no mask colour (1 such "
         "pixel)"},
        {"a table with alpha (tRNS) names it too", with_table(2, 1, {0x00000000, 0x40FFAAAA}, "00 01"),
         "refused: pixel (1, 0) has colour (255, 170, 170) and alpha 64, which is no mask colour (1 such "
         "pixel)"},
    };
    const Palette palette = game_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(map_mask(c.picture, palette)), c.expected);
    }
}

TEST(MapMask, MaskColoursAreThoseOfThePaletteInUse)
{
    Palette palette = game_palette();
    palette.colour[255] = 0x00FF00;  // a mod whose opaque entry is green
    palette.colour[120] = 0x000000;  // and whose shadow is black, like entry 0: 0 takes black
    // White was the colour of entry 255 until the change above. It has no mask number now, and
    // this one pixel refuses the whole picture although the first two would map.
    const Picture p = with_colours(3, 1, {O | 0x00FF00, O | 0x000000, O | 0xFFFFFF});
    EXPECT_EQ(outcome(map_mask(p, palette)),
              "refused: pixel (2, 0) has colour (255, 255, 255), which is no mask colour (1 such pixel)");
    // Without the white pixel the rest maps. Entries 0 and 120 are both black here, and the result
    // 00 instead of 78 shows which of them wins.
    const Picture q = with_colours(2, 1, {O | 0x00FF00, O | 0x000000});
    EXPECT_EQ(outcome(map_mask(q, palette)), "FF 00 misses 0/0");
}

}  // namespace
}  // namespace pixform::pixfix
