// /B's bands: how held frames are cut into pieces of rows, that a band is
// the rows' own encoding whether threads or the writer make it, and that a
// bitmap changed after its check is left to the writer, which then builds
// exactly what a build that saw the changed file from the start builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/band_encoder.h"
#include "commands/build_bodies.h"
#include "commands/build_table.h"
#include "slp/encode_row.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::ByteString;

struct Shape {
    int32_t width;
    int32_t height;
};

int32_t stride_of(int32_t width) { return (width + 3) / 4 * 4; }

// Stored rows, bottom row first, of runs of every class and colour.
ByteString pattern(Shape s, bool mask)
{
    ByteString rows(size_t(stride_of(s.width)) * size_t(s.height), 0);
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            const int32_t run = (x / 3 + y) % 9;
            const uint8_t m = run < 2 ? 0 : run == 2 ? 120 : run == 3 ? uint8_t(17 + y % 8) : 255;
            rows[size_t(y * stride_of(s.width) + x)] = mask ? m : uint8_t(x * 7 + y * 13);
        }
    }
    return rows;
}

void write_frame(const test::ScratchDir& dir, const std::string& id, Shape s)
{
    test::write_file(dir / ("G" + id + ".BMP"), test::frame_bitmap(s.width, s.height, pattern(s, false)));
    test::write_file(dir / ("S" + id + ".BMP"), test::frame_bitmap(s.width, s.height, pattern(s, true)));
    test::write_file(dir / ("C" + id + ".TXT"), std::string(" 1 , 2 \r\n"));
}

ImageEntry held_entry(const std::string& name, Shape s)
{
    ImageEntry e;
    e.name = name;
    e.width = float(s.width);
    e.height = float(s.height);
    e.image_file = host::open_to_hold(name, e.image_length);
    e.mask_file = host::open_to_hold(mask_file_name(name), e.mask_length);
    return e;
}

void append_byte(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputc(0, f);
    std::fclose(f);
}

TEST(BandEncoder, CutsHeldFramesIntoBandsOfTheirRowsAndLeavesAChangedFileToTheWriter)
{
    const Shape wide{1000, 150}, small{9, 4}, changed{20, 6};
    test::ScratchDir dir;
    write_frame(dir, "1", wide);
    write_frame(dir, "2", small);
    write_frame(dir, "3", changed);
    for (int threads : {0, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ImageList images;
        images.push_back(held_entry(dir / "G1.BMP", wide));
        images.push_back(held_entry(dir / "G2.BMP", small));
        images.push_back(held_entry(dir / "G3.BMP", changed));
        images.push_back(held_entry(dir / "G2.BMP", small));
        images.back().mask_file = host::File();  // a mask that is not held: the writer's
        if (threads == 3) append_byte(dir / "G3.BMP");
        BandEncoder bands(images, threads);
        ASSERT_TRUE(bands.planned(0) && bands.planned(1) && bands.planned(2));
        EXPECT_FALSE(bands.planned(3));
        EXPECT_EQ(bands.bands_of(0), 3);  // 65 rows of 1000 bytes to a band
        EXPECT_EQ(bands.bands_of(1), 1);
        const ByteString pixels = pattern(wide, false), mask = pattern(wide, true);
        for (int64_t first : {1, 66, 131}) {
            const MadeBand& band = bands.take();
            ASSERT_TRUE(band.made);
            EXPECT_EQ(band.first_row, first);
            EXPECT_EQ(band.rows, first == 131 ? 20 : 65);
            // Frame row j is stored row height - j, counted from the bottom.
            Bytes want(size_t(band.rows) * encoded_row_room(wide.width, OutlineEntry()));
            uint8_t* o = want.data();
            int64_t unclassed = 0;
            for (int64_t k = 0; k < band.rows; ++k) {
                const size_t at = size_t((wide.height - (first + k)) * stride_of(wide.width));
                const OutlineEntry outline = scan_outline(mask.data() + at, wide.width);
                EXPECT_EQ(get_i16le(band.outlines + 4 * k), outline.left_padding);
                EXPECT_EQ(get_i16le(band.outlines + 4 * k + 2), outline.right_padding);
                EXPECT_EQ(band.row_starts[k], uint32_t(o - want.data()));
                o = encode_row_at(pixels.data() + at, mask.data() + at, wide.width, outline, o, unclassed);
            }
            ASSERT_EQ(band.commands_size, size_t(o - want.data()));
            EXPECT_TRUE(std::equal(want.data(), o, band.commands));
            EXPECT_EQ(band.unclassed, 0);
            bands.release();
        }
        EXPECT_TRUE(bands.take().made);
        bands.release();
        EXPECT_EQ(bands.take().made, threads == 0);  // its image is a byte longer than when held
        bands.release();
    }
}

// The build's phases as /B runs them, with the image of frame 2 made a byte
// longer after its check: that frame is then read whole at its new length,
// its rows from the file's new end.
TEST(BandEncoder, BitmapChangedAfterItsCheckIsBuiltAsReadThen)
{
    const Shape shapes[] = {{300, 250}, {64, 40}, {1000, 70}};
    test::ScratchDir changed_late, changed_before;
    for (int i = 0; i < 3; ++i) {
        write_frame(changed_late, std::to_string(i + 1), shapes[i]);
        write_frame(changed_before, std::to_string(i + 1), shapes[i]);
    }
    append_byte(changed_before / "G2.BMP");
    ASSERT_EQ(test::run_pixform(changed_before.path(), {"/B", "OUT", "G*.BMP"}).status, 0);

    ArgumentList arguments;
    arguments.slot[1] = "/B";
    arguments.slot[2] = changed_late / "OUT";
    arguments.slot[3] = changed_late / "G*.BMP";
    const Settings settings{1, 1, 0, ""};  // silent
    ImageList images;
    BuildOutput out = collect_inputs(arguments, settings, images);
    append_byte(changed_late / "G2.BMP");
    {
        BandEncoder bands(images, 3);
        read_centres(images);
        write_frame_table(out, images);
        write_frame_bodies(out, images, bands, settings);
    }
    EXPECT_TRUE(test::read_file(changed_late / "OUT.SLP") == test::read_file(changed_before / "OUT.SLP"));
}

}  // namespace
}  // namespace pixform
