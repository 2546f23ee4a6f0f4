// Round trips through the program with frames drawn from a fixed seed:
// bitmaps, masks and centre files -> /B -> /X must give back every mask
// class, every opaque palette index and every centre; and /X -> /B -> /X must
// give the same SLP file and the same extracted files, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {
namespace {

constexpr int32_t HEADER = 1078;  // header and palette of every bitmap

class Random {
public:
    explicit Random(uint32_t seed) : gen_(seed) {}
    uint32_t below(uint32_t n) { return gen_() % n; }
    uint8_t byte() { return static_cast<uint8_t>(gen_()); }

private:
    std::mt19937 gen_;
};

int32_t stride_of(int32_t width) { return (width + 3) / 4 * 4; }

int32_t get32(const ByteString& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
    return static_cast<int32_t>(v);
}

// A number as a centre file holds it: a sign byte (space or "-"), the digits,
// one space.
std::string number_item(int32_t v) { return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " "; }

struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    ByteString pixels;  // stored rows, bottom row first, each stride_of(width) long
    ByteString mask;
};

// One row: runs of the four mask classes, or nothing visible at all. Bytes
// that the build must ignore (pixels under shadow, player colour and
// transparent pixels, and the bytes behind the row) are random too.
void fill_row(Random& rnd, uint8_t* pixels, uint8_t* mask, int32_t width, int32_t stride)
{
    for (int32_t x = 0; x < stride; ++x) {
        pixels[x] = rnd.byte();
        mask[x] = rnd.byte();
    }
    if (rnd.below(6) == 0) {
        std::fill(mask, mask + width, uint8_t(0));
        return;
    }
    for (int32_t x = 0; x < width;) {
        const int32_t n = std::min<int32_t>(
            width - x, rnd.below(5) == 0 ? 1 + int32_t(rnd.below(300)) : 1 + int32_t(rnd.below(6)));
        const uint32_t kind = rnd.below(4);
        const uint8_t colour = rnd.byte();
        const bool varied = rnd.below(2) == 0;
        const uint8_t player = static_cast<uint8_t>(16 + rnd.below(10));
        for (int32_t i = x; i < x + n; ++i) {
            if (kind == 0) mask[i] = 0;
            if (kind == 1) {
                mask[i] = 255;
                pixels[i] = varied ? rnd.byte() : colour;
            }
            if (kind == 2) mask[i] = 120;
            if (kind == 3) mask[i] = player;
        }
        x += n;
    }
}

Frame make_frame(Random& rnd, int32_t width, int32_t height)
{
    Frame f;
    f.width = width;
    f.height = height;
    f.cx = int32_t(rnd.below(2001)) - 1000;
    f.cy = int32_t(rnd.below(2001)) - 1000;
    const int32_t stride = stride_of(width);
    f.pixels.resize(size_t(stride) * size_t(height));
    f.mask.resize(f.pixels.size());
    for (int32_t r = 0; r < height; ++r)
        fill_row(rnd, f.pixels.data() + r * stride, f.mask.data() + r * stride, width, stride);
    return f;
}

std::vector<Frame> make_frames(Random& rnd, int count)
{
    std::vector<Frame> frames;
    frames.push_back(make_frame(rnd, 0, 3));  // no pixel in any row
    frames.push_back(make_frame(rnd, 7, 0));  // no row
    while (int(frames.size()) < count) {
        const uint32_t shape = rnd.below(4);
        const int32_t width = shape == 0 ? 1 + int32_t(rnd.below(8)) : int32_t(rnd.below(301));
        const int32_t height = shape == 1 ? int32_t(rnd.below(120)) : int32_t(rnd.below(30));
        frames.push_back(make_frame(rnd, width, height));
    }
    return frames;
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string hex2(int n)
{
    static const char* DIGITS = "0123456789ABCDEF";
    return std::string{DIGITS[n >> 4], DIGITS[n & 15]};
}

void copy_file(const std::string& from, const std::string& to) { write_file(to, read_file(from)); }

// What extraction writes for an input pixel: the palette index when opaque,
// 0 when transparent, 120 for shadow, and for player colour c the index
// c + 16 of player 1, which is the mask byte itself.
uint8_t extracted_pixel(uint8_t mask, uint8_t pixel) { return mask == 255 ? pixel : mask; }

void check_extracted(const ScratchDir& dir, int n, const Frame& f)
{
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::string stem = "12345" + hex2(n);
    const ByteString image = read_file(dir / ("G" + stem + ".BMP"));
    const ByteString mask = read_file(dir / ("S" + stem + ".BMP"));
    const int32_t stride = stride_of(f.width);
    const size_t length = size_t(HEADER) + size_t(stride) * size_t(f.height);
    ASSERT_EQ(image.size(), length);
    ASSERT_EQ(mask.size(), length);
    for (const ByteString* b : {&image, &mask}) {
        EXPECT_EQ(get32(*b, 18), f.width);
        EXPECT_EQ(get32(*b, 22), f.height);
    }
    ByteString want_image(f.pixels.size(), 0), want_mask(f.pixels.size(), 0);
    for (int32_t r = 0; r < f.height; ++r) {
        for (int32_t x = 0; x < f.width; ++x) {
            const size_t at = size_t(r * stride + x);
            want_mask[at] = f.mask[at];
            want_image[at] = extracted_pixel(f.mask[at], f.pixels[at]);
        }
    }
    EXPECT_TRUE(std::equal(want_mask.begin(), want_mask.end(), mask.begin() + HEADER));
    EXPECT_TRUE(std::equal(want_image.begin(), want_image.end(), image.begin() + HEADER));
    EXPECT_EQ(as_string(read_file(dir / ("C" + stem + ".TXT"))),
              number_item(f.cx) + "," + number_item(f.cy) + "\r\n");
}

std::vector<std::string> without(std::vector<std::string> names, const std::string& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    return names;
}

TEST(RoundTrip, BuildExtractRebuild)
{
    const struct {
        uint32_t seed;
        int frames;
    } rounds[] = {{1, 12}, {2, 20}, {3, 3}, {4, 16}};
    for (const auto& round : rounds) {
        SCOPED_TRACE("seed " + std::to_string(round.seed));
        Random rnd(round.seed);
        const std::vector<Frame> frames = make_frames(rnd, round.frames);
        const std::string count = std::to_string(frames.size());

        ScratchDir inputs, first, second;
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            const std::string id = two_digits(int(i) + 1);
            write_file(inputs / ("G" + id + ".BMP"), frame_bitmap(f.width, f.height, f.pixels));
            write_file(inputs / ("S" + id + ".BMP"), frame_bitmap(f.width, f.height, f.mask));
            write_file(inputs / ("C" + id + ".TXT"), number_item(f.cx) + "," + number_item(f.cy) + "\r\n");
        }
        RunResult r = run_pixform(inputs.path(), {"/B", "SLP12345", "G*.BMP"});
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.out, "Processing " + count + " images into file SLP12345.SLP\r\nFinished Processing\r\n");
        const ByteString built = read_file(inputs / "SLP12345.SLP");

        write_file(first / "SLP12345.SLP", built);
        r = run_pixform(first.path(), {"/X", "SLP12345"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Processing " + count + " images from SLP12345.SLP\r\nFinished Processing\r\n");
        EXPECT_EQ(first.listing().size(), 1 + 3 * frames.size());
        for (size_t i = 0; i < frames.size(); ++i) check_extracted(first, int(i) + 1, frames[i]);

        r = run_pixform(first.path(), {"/B", "R", "G*.BMP"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Processing " + count + " images into file R.SLP\r\nFinished Processing\r\n");
        EXPECT_TRUE(read_file(first / "R.SLP") == built);

        copy_file(first / "R.SLP", second / "SLP12345.SLP");
        r = run_pixform(second.path(), {"/X", "SLP12345"});
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> names = second.listing();
        EXPECT_EQ(names, without(first.listing(), "R.SLP"));
        for (const std::string& name : names)
            EXPECT_TRUE(read_file(second / name) == read_file(first / name)) << name;
    }
}

// The stored rows of a frame the other way up: top row first.
ByteString top_first(const Frame& f, const ByteString& bottom_first)
{
    const size_t stride = size_t(stride_of(f.width));
    ByteString rows;
    for (size_t r = size_t(f.height); r-- > 0;)
        rows.insert(rows.end(), bottom_first.begin() + ptrdiff_t(r * stride),
                    bottom_first.begin() + ptrdiff_t((r + 1) * stride));
    return rows;
}

// Frames whose bitmaps are larger than the pieces of rows that /B reads and
// encodes at a time (on several threads), with images and masks stored
// either way up, beside a frame too wide for those pieces and small frames:
// every pixel and centre comes back through /X, and one core builds the
// same file as many.
TEST(RoundTrip, FramesBuiltInPiecesOfRows)
{
    const struct {
        int32_t width, height;
        bool image_top_first, mask_top_first;
    } shapes[] = {{1000, 150, false, false}, {700, 300, true, false}, {333, 400, false, true},
                  {4095, 40, true, true},    {4100, 3, false, false}, {1, 20000, false, false},
                  {5, 4, true, true},        {290, 25, false, false}};
    Random rnd(7);
    std::vector<Frame> frames;
    ScratchDir inputs, extracted;
    for (const auto& shape : shapes) {
        frames.push_back(make_frame(rnd, shape.width, shape.height));
        const Frame& f = frames.back();
        const std::string id = two_digits(int(frames.size()));
        const int32_t h = f.height;
        write_file(inputs / ("G" + id + ".BMP"), shape.image_top_first
                                                     ? frame_bitmap(f.width, -h, top_first(f, f.pixels))
                                                     : frame_bitmap(f.width, h, f.pixels));
        write_file(inputs / ("S" + id + ".BMP"), shape.mask_top_first
                                                     ? frame_bitmap(f.width, -h, top_first(f, f.mask))
                                                     : frame_bitmap(f.width, h, f.mask));
        write_file(inputs / ("C" + id + ".TXT"), number_item(f.cx) + "," + number_item(f.cy) + "\r\n");
    }
    const std::string said = "Processing 8 images into file SLP12345.SLP\r\nFinished Processing\r\n";
    RunResult r = run_pixform(inputs.path(), {"/B", "SLP12345", "G*.BMP"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out, said);
    const ByteString built = read_file(inputs / "SLP12345.SLP");

    ::remove((inputs / "SLP12345.SLP").c_str());
    r = run_pixform_with_size_limit(inputs.path(), {"/B", "SLP12345", "G*.BMP"}, 0, true);
    EXPECT_EQ(r.out, said);
    EXPECT_TRUE(read_file(inputs / "SLP12345.SLP") == built) << "one core";

    write_file(extracted / "SLP12345.SLP", built);
    r = run_pixform(extracted.path(), {"/X", "SLP12345"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 8 images from SLP12345.SLP\r\nFinished Processing\r\n");
    for (size_t i = 0; i < frames.size(); ++i) check_extracted(extracted, int(i) + 1, frames[i]);
}

}  // namespace
}  // namespace pixform::test
