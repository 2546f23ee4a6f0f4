// scan_outline and encode_row on whole frames, as /B runs them row by row,
// with each run search: sprite-like rows, and the worst cases of one-pixel
// runs. Counts pixels.
#include <benchmark/benchmark.h>

#include "bench_frames.h"
#include "slp/encode_row.h"

namespace pixform::bench {

namespace {

std::vector<Frame> frames_of(Content content)
{
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < 8; ++i) frames.push_back(make_frame(200, 200, content, i + 1));
    return frames;
}

void scan_and_encode(benchmark::State& state, Content content, RunSearch search)
{
    if (!run_search_available(search)) {
        state.SkipWithError("this build has no such run search");
        return;
    }
    const std::vector<Frame> frames = frames_of(content);
    Bytes out(size_t(1) << 20);  // a frame's commands, room kept from frame to frame as /B keeps it
    for (auto _ : state) {
        for (const Frame& frame : frames) {
            uint8_t* o = out.data();
            for (int32_t r = 0; r < frame.height; ++r) {
                const size_t at = size_t(r) * size_t(frame.width);
                const OutlineEntry outline = scan_outline_with(search, frame.mask.data() + at, frame.width);
                o = encode_row_with(search, frame.pixels.data() + at, frame.mask.data() + at, frame.width,
                                    outline, o);
            }
            benchmark::DoNotOptimize(o);
        }
    }
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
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
