// scan_outline and encode_row on whole frames, as /B runs them row by row,
// with each run search: frames made like real art, sprite-like rows, and the
// worst cases of one-pixel runs. Counts pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench_frames.h"
#include "slp/decode_row.h"
#include "slp/encode_row.h"

namespace pixform::bench {

namespace {

// Run lengths of real sprite art: the largest length of each step and the
// cumulative share (percent) of runs of at most that length.
struct LengthStep {
    int32_t most;
    double share;
};
const LengthStep OPAQUE_RUNS[] = {{1, 65.5}, {2, 82.9},  {3, 89.2},  {4, 92.6},
                                  {8, 97.5}, {16, 99.5}, {32, 99.9}, {63, 100}};
const LengthStep SHADOW_RUNS[] = {{1, 22.1},  {2, 46.1},  {3, 59.2},  {4, 66.5}, {8, 80.1},
                                  {16, 89.2}, {32, 95.1}, {63, 97.9}, {126, 100}};
const LengthStep PLAYER_RUNS[] = {{1, 57.4},  {2, 79.9},  {3, 86.8},  {4, 90.6}, {8, 95.5},
                                  {16, 98.8}, {32, 99.5}, {63, 99.8}, {126, 100}};
const LengthStep GAP_RUNS[] = {{1, 16.8},  {2, 30.0},  {3, 39.3},  {4, 46.6}, {8, 63.8},
                               {16, 79.3}, {32, 88.4}, {63, 93.7}, {126, 100}};

struct Draw : Random {
    double percent() { return double(next() % 100000u) / 1000.0; }
    template <size_t N>
    int32_t length(const LengthStep (&steps)[N])
    {
        const double u = percent();
        int32_t below = 0;
        for (const LengthStep& s : steps) {
            if (u <= s.share) return in(below + 1, s.most);
            below = s.most;
        }
        return below;
    }
};

// A frame shaped like real sprite art: an oval outline; in each row about
// 31 opaque runs (two thirds of them one pixel long) in 4 to 32 colours,
// shadow and player runs among them, and gaps in a third of the rows.
Frame real_art_frame(int32_t width, int32_t height, uint32_t seed)
{
    Draw draw{{seed * 2654435761u + 1}};
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(size_t(width) * size_t(height), 0);
    f.mask.assign(f.pixels.size(), 0);
    for (int32_t y = 0; y < height; ++y) {
        if (draw.percent() < 2.3) continue;  // an empty row
        const double dy = (y - height / 2.0) / (height / 2.0);
        const int32_t half = int32_t(width / 2.0 * std::sqrt(std::max(0.0, 1 - dy * dy)));
        const int32_t left = width / 2 - half, right = width / 2 + half;
        uint8_t colours[32];
        const int32_t count = 4 * draw.in(1, 8);
        for (int32_t i = 0; i < count; ++i) colours[i] = uint8_t(draw.in(1, 255));
        const bool holes = draw.percent() < 33.6;
        uint8_t* pixels = f.pixels.data() + size_t(y) * size_t(width);
        uint8_t* mask = f.mask.data() + size_t(y) * size_t(width);
        int last = -1;
        for (int32_t x = left; x < right;) {
            const double u = draw.percent();
            int32_t n;
            uint8_t m, p;
            if (u < 80 || x == left) {
                n = draw.length(OPAQUE_RUNS);
                do p = colours[draw.in(0, count - 1)];
                while (p == last);
                m = MASK_OPAQUE;
            } else if (u < 88) {
                n = draw.length(SHADOW_RUNS);
                m = p = MASK_SHADOW;
            } else if (u < 94) {
                n = draw.length(PLAYER_RUNS);
                m = uint8_t(MASK_PLAYER_BASE + draw.in(0, 7));
                p = uint8_t(m - MASK_PLAYER_BASE + 16);
            } else if (holes) {
                n = draw.length(GAP_RUNS);
                m = p = 0;
                if (x + n >= right) n = 1;
            } else {
                continue;
            }
            last = m == MASK_OPAQUE ? p : -1;
            for (int32_t i = 0; i < n && x + i < right; ++i) {
                pixels[x + i] = p;
                mask[x + i] = m;
            }
            x += n;
        }
    }
    return f;
}

// Frames as real sprites have them: 80 frames of 56 to 168 x 58 to 139; or
// one frame of 1024 x 1024 or 2048 x 2048.
std::vector<Frame> real_art_frames(int32_t side)
{
    std::vector<Frame> frames;
    if (side > 0) return {real_art_frame(side, side, 1)};
    Random sizes{99};
    for (uint32_t i = 0; i < 80; ++i)
        frames.push_back(real_art_frame(sizes.in(56, 168), sizes.in(58, 139), i + 1));
    return frames;
}

std::vector<Frame> frames_of(Content content)
{
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < 8; ++i) frames.push_back(make_frame(200, 200, content, i + 1));
    return frames;
}

void encode_frames(benchmark::State& state, const std::vector<Frame>& frames, RunSearch search)
{
    if (!run_search_available(search)) {
        state.SkipWithError("this build has no such run search");
        return;
    }
    Bytes out(size_t(9) << 20);  // a frame's commands, room kept from frame to frame as /B keeps it
    int64_t unclassed = 0;
    for (auto _ : state) {
        for (const Frame& frame : frames) {
            uint8_t* o = out.data();
            for (int32_t r = 0; r < frame.height; ++r) {
                const size_t at = size_t(r) * size_t(frame.width);
                const OutlineEntry outline = scan_outline_with(search, frame.mask.data() + at, frame.width);
                o = encode_row_with(search, frame.pixels.data() + at, frame.mask.data() + at, frame.width,
                                    outline, o, unclassed);
            }
            benchmark::DoNotOptimize(o);
        }
    }
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
}

void scan_and_encode(benchmark::State& state, Content content, RunSearch search)
{
    encode_frames(state, frames_of(content), search);
}

// `side` 0: 80 frames of sprite size.
void real_art(benchmark::State& state, int32_t side, RunSearch search)
{
    encode_frames(state, real_art_frames(side), search);
}

void scan_only(benchmark::State& state, Content content, RunSearch search)
{
    if (!run_search_available(search)) {
        state.SkipWithError("this build has no such run search");
        return;
    }
    const std::vector<Frame> frames = frames_of(content);
    for (auto _ : state) {
        for (const Frame& frame : frames) {
            for (int32_t r = 0; r < frame.height; ++r) {
                const OutlineEntry outline = scan_outline_with(
                    search, frame.mask.data() + size_t(r) * size_t(frame.width), frame.width);
                benchmark::DoNotOptimize(outline);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
}

constexpr RunSearch PORTABLE = RunSearch::PORTABLE, SSE2 = RunSearch::SSE2;

BENCHMARK_CAPTURE(real_art, encode_row_real_art_portable, 0, PORTABLE);
BENCHMARK_CAPTURE(real_art, encode_row_real_art_sse2, 0, SSE2);
BENCHMARK_CAPTURE(real_art, encode_row_real_art_1024_portable, 1024, PORTABLE);
BENCHMARK_CAPTURE(real_art, encode_row_real_art_1024_sse2, 1024, SSE2);
BENCHMARK_CAPTURE(real_art, encode_row_real_art_2048_sse2, 2048, SSE2);
BENCHMARK_CAPTURE(scan_only, scan_outline_sprite_portable, Content::REALISTIC, PORTABLE);
BENCHMARK_CAPTURE(scan_only, scan_outline_sprite_sse2, Content::REALISTIC, SSE2);
BENCHMARK_CAPTURE(scan_and_encode, encode_row_sprite_portable, Content::REALISTIC, PORTABLE);
BENCHMARK_CAPTURE(scan_and_encode, encode_row_sprite_sse2, Content::REALISTIC, SSE2);
BENCHMARK_CAPTURE(scan_and_encode, encode_row_one_pixel_runs_portable, Content::ONE_PIXEL_RUNS, PORTABLE);
BENCHMARK_CAPTURE(scan_and_encode, encode_row_one_pixel_runs_sse2, Content::ONE_PIXEL_RUNS, SSE2);
BENCHMARK_CAPTURE(scan_and_encode, encode_row_one_pixel_fills_portable, Content::ONE_PIXEL_FILLS, PORTABLE);
BENCHMARK_CAPTURE(scan_and_encode, encode_row_one_pixel_fills_sse2, Content::ONE_PIXEL_FILLS, SSE2);

}  // namespace

}  // namespace pixform::bench
