// The colour lookup table: a palette colour goes to its first entry, any
// other colour to the nearest entry (the lower one on a tie), and the
// colours that are not in the palette are counted per picture.
#include "pixfix/colour_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace pixform::pixfix {
namespace {

// Entries 0 to 4 set, the rest white: 0 black, 1 dark grey 0A0A0A, 2 dark
// blue 000014, 3 and 4 both grey 646464.
Palette small_palette()
{
    Palette p;
    for (uint32_t& c : p.colour) c = 0xFFFFFF;
    p.colour[0] = 0x000000;
    p.colour[1] = 0x0A0A0A;
    p.colour[2] = 0x000014;
    p.colour[3] = 0x646464;
    p.colour[4] = 0x646464;
    return p;
}

TEST(ColourMap, EachColourGoesToItsFirstEntryOrTheNearestTheLowerOnATie)
{
    struct Case {
        const char* name;
        uint32_t colour;
        int entry;
        bool missed;
    };
    const std::vector<Case> cases = {
        {"black: entry 0", 0x000000, 0, false},
        {"a colour of two entries: the first", 0x646464, 3, false},
        {"white: the first of its 251 entries", 0xFFFFFF, 5, false},
        {"050505 is 75 from both 0 and 1: the lower", 0x050505, 0, true},
        {"00000A is 100 from 0, 100 from 2, 200 from 1: the lowest", 0x00000A, 0, true},
        {"00000B is nearer 2 (81) than 0 (121)", 0x00000B, 2, true},
        {"060606 is nearer 1 (48) than 0 (108)", 0x060606, 1, true},
        {"5A5A5A is nearer the greys (300) than 1 (19200)", 0x5A5A5A, 3, true},
    };
    ColourMap map = make_colour_map(small_palette());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissCount misses;
        begin_picture(map);
        EXPECT_EQ(int(map_colour(map, c.colour, misses)), c.entry);
        EXPECT_EQ(misses.pixels, c.missed ? 1 : 0);
        EXPECT_EQ(nearest_entry(map.palette, c.colour), c.entry);
    }
}

TEST(ColourMap, GamePaletteBlackIsEntryZeroAndItsOtherColoursTheirOwn)
{
    ColourMap map = make_colour_map(game_palette());
    MissCount misses;
    EXPECT_EQ(map_colour(map, 0x000000, misses), 0);  // not 1 to 9 or 246 to 254
    EXPECT_EQ(map_colour(map, 0xFFFFFF, misses), 255);
    EXPECT_EQ(map_colour(map, 0xFEFEFE, misses), 112);
    EXPECT_EQ(map_colour(map, 0x010101, misses), 187);
    EXPECT_EQ(map_colour(map, 0x373737, misses), 120);
    EXPECT_EQ(map_colour(map, 0xFFDBB3, misses), 80);
    EXPECT_EQ(misses.pixels, 0);
    EXPECT_EQ(map_colour(map, 0xFFFFFE, misses), 255);  // 1 from white, 2 from FEFEFE
    EXPECT_EQ(map_colour(map, 0xFEFEFF, misses), 112);  // 1 from FEFEFE, 2 from white
    EXPECT_EQ(misses.pixels, 2);
}

TEST(ColourMap, CountsMissedPixelsAndTheirColoursPerPicture)
{
    ColourMap map = make_colour_map(small_palette());
    MissCount first;
    begin_picture(map);
    for (uint32_t c : {0x050505u, 0x000000u, 0x050505u, 0x060606u, 0x050505u}) map_colour(map, c, first);
    EXPECT_EQ(first.pixels, 4);
    EXPECT_EQ(first.colours, 2);
    MissCount second;  // the colours met before count again in a new picture
    begin_picture(map);
    for (uint32_t c : {0x060606u, 0x060606u}) map_colour(map, c, second);
    EXPECT_EQ(second.pixels, 2);
    EXPECT_EQ(second.colours, 1);
}

// Every colour finds the entry the plain search finds, the second time as
// the first, and the search runs once per colour the palette lacks.
TEST(ColourMap, SearchesOnceForEachColourThePaletteLacks)
{
    ColourMap map = make_colour_map(game_palette());
    const Palette palette = game_palette();
    std::set<uint32_t> lacking;
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 20000; ++i) colours.push_back((i * 2654435761u) & 0xFFFFFF);
    for (uint32_t i = 0; i < 256; ++i) colours.push_back(palette.colour[i]);
    for (uint32_t c : colours)
        if (std::find(std::begin(palette.colour), std::end(palette.colour), c) == std::end(palette.colour))
            lacking.insert(c);
    MissCount misses;
    for (int round = 0; round < 2; ++round)
        for (uint32_t c : colours)
            ASSERT_EQ(map_colour(map, c, misses), nearest_entry(palette, c)) << std::hex << c;
    EXPECT_EQ(map.searched, int64_t(lacking.size()));
    EXPECT_EQ(misses.pixels, 2 * int64_t(lacking.size()));
    EXPECT_EQ(misses.colours, int64_t(lacking.size()));  // one picture: each colour counted once
}

}  // namespace
}  // namespace pixform::pixfix
