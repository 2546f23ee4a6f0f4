// pixfix over a frame set of 24-bit bitmaps in memory (read, map with the
// lookup table, lay out), beside a floor (every input pixel read and every
// output byte written once) and a palette search per pixel, so that the
// counters give the ratios from one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "bench_frames.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_template.h"
#include "pixfix/fix_frame.h"

namespace pixform::bench {

namespace {

// A 24-bit bitmap of the frame's colours (transparent pixels black), with
// one pixel in 50 a step off its palette colour, as an editor's smoothing
// leaves them.
Bytes bitmap_24(const Frame& frame)
{
    const size_t stride = (size_t(frame.width) * 3 + 3) / 4 * 4;
    Bytes b(54 + stride * size_t(frame.height), 0);
    b[0] = 'B';
    b[1] = 'M';
    put_u32le(b.data() + 2, uint32_t(b.size()));  // +2 file size
    put_u32le(b.data() + 10, 54);                 // +10 pixel data
    put_u32le(b.data() + 14, 40);                 // +14 information header size
    put_i32le(b.data() + 18, frame.width);        // +18 width
    put_i32le(b.data() + 22, frame.height);       // +22 height, bottom row first
    put_u16le(b.data() + 26, 1);                  // +26 planes
    put_u16le(b.data() + 28, 24);                 // +28 bits per pixel
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const size_t i = size_t(y) * size_t(frame.width) + size_t(x);
            uint32_t c = frame.mask[i] == 0 ? 0 : palette_colour(frame.pixels[i]);
            if (i % 50 == 7) c ^= 0x000001;
            uint8_t* p = b.data() + 54 + size_t(frame.height - 1 - y) * stride + 3 * size_t(x);
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    return b;
}

struct FrameSet {
    std::vector<Bytes> files;
    int64_t pixels = 0;
};

FrameSet frame_set(int count, int32_t width, int32_t height)
{
    FrameSet set;
    for (int i = 0; i < count; ++i) {
        const Frame f = make_frame(width, height, Content::REALISTIC, uint32_t(i + 1));
        set.files.push_back(bitmap_24(f));
        set.pixels += int64_t(width) * height;
    }
    return set;
}

// The floor: each input row read once, one byte a pixel written into a
// bitmap of the output's layout.
void floor_pass(const FrameSet& set, Bytes& out)
{
    for (const Bytes& file : set.files) {
        const int32_t width = get_i32le(file.data() + 18), height = get_i32le(file.data() + 22);
        const size_t in_stride = (size_t(width) * 3 + 3) / 4 * 4, out_stride = size_t(row_stride(width));
        out.assign(BMP_HEADER_SIZE + out_stride * size_t(height), 0);
        std::memcpy(out.data(), bmp_template(), BMP_HEADER_SIZE);
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* in = file.data() + 54 + size_t(r) * in_stride;
            uint8_t* row = out.data() + BMP_HEADER_SIZE + size_t(r) * out_stride;
            for (int32_t x = 0; x < width; ++x) row[x] = uint8_t(in[3 * x] ^ in[3 * x + 1] ^ in[3 * x + 2]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void lookup_pass(const FrameSet& set, pixfix::ColourMap& map)
{
    for (const Bytes& file : set.files) {
        const pixfix::FixedFrame fixed =
            pixfix::fix_frame(file.data(), file.size(), pixfix::FrameKind::IMAGE, map);
        benchmark::DoNotOptimize(fixed.bitmap.data());
    }
}

// The same job with the nearest entry searched for every pixel.
void search_pass(const FrameSet& set, const pixfix::Palette& palette)
{
    for (const Bytes& file : set.files) {
        const Picture p = read_bmp(file.data(), file.size());
        Bytes numbers(p.colours.size());
        for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = pixfix::nearest_entry(palette, p.colours[i]);
        const Bytes out = pixfix::lay_out_bitmap(p.width, p.height, numbers, palette);
        benchmark::DoNotOptimize(out.data());
    }
}

double seconds_of(const std::chrono::steady_clock::duration& d)
{
    return std::chrono::duration<double>(d).count();
}

template <typename Pass>
void against_floor(benchmark::State& state, const FrameSet& set, Pass pass)
{
    Bytes floor_out;
    double floor_seconds = 0, pass_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        floor_pass(set, floor_out);
        const auto middle = std::chrono::steady_clock::now();
        pass();
        const auto end = std::chrono::steady_clock::now();
        floor_seconds += seconds_of(middle - start);
        pass_seconds += seconds_of(end - middle);
    }
    state.SetItemsProcessed(state.iterations() * set.pixels * 2);  // the floor's pixels and the pass's
    state.counters["x_floor"] = pass_seconds / floor_seconds;
    state.counters["pass_Mpx/s"] = double(state.iterations()) * double(set.pixels) / pass_seconds / 1e6;
}

void BM_pixfix_24bit_frames_200x200(benchmark::State& state)
{
    const FrameSet set = frame_set(40, 200, 200);
    pixfix::ColourMap map = pixfix::make_colour_map(pixfix::game_palette());  // one table for the run
    against_floor(state, set, [&] { lookup_pass(set, map); });
}

void BM_pixfix_24bit_frames_600x400(benchmark::State& state)
{
    const FrameSet set = frame_set(6, 600, 400);
    pixfix::ColourMap map = pixfix::make_colour_map(pixfix::game_palette());
    against_floor(state, set, [&] { lookup_pass(set, map); });
}

void BM_pixfix_24bit_frames_200x200_palette_search(benchmark::State& state)
{
    const FrameSet set = frame_set(40, 200, 200);
    const pixfix::Palette palette = pixfix::game_palette();
    against_floor(state, set, [&] { search_pass(set, palette); });
}

BENCHMARK(BM_pixfix_24bit_frames_200x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pixfix_24bit_frames_600x400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pixfix_24bit_frames_200x200_palette_search)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pixform::bench
