// scan_outline and encode_row on whole frames, as /B runs them row by row:
// sprite-like rows, and the worst cases of one-pixel runs. Counts pixels.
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

void scan_and_encode(benchmark::State& state, Content content)
{
    const std::vector<Frame> frames = frames_of(content);
    Bytes out;
    for (auto _ : state) {
        for (const Frame& frame : frames) {
            out.clear();
            for (int32_t r = 0; r < frame.height; ++r) {
                const size_t at = size_t(r) * size_t(frame.width);
                const OutlineEntry outline = scan_outline(frame.mask.data() + at, frame.width);
                encode_row(frame.pixels.data() + at, frame.mask.data() + at, frame.width, outline, out);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
}

void scan_only(benchmark::State& state, Content content)
{
    const std::vector<Frame> frames = frames_of(content);
    for (auto _ : state) {
        for (const Frame& frame : frames) {
            for (int32_t r = 0; r < frame.height; ++r) {
                const OutlineEntry outline =
                    scan_outline(frame.mask.data() + size_t(r) * size_t(frame.width), frame.width);
                benchmark::DoNotOptimize(outline);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
}

void BM_scan_outline_sprite(benchmark::State& state) { scan_only(state, Content::REALISTIC); }
void BM_encode_row_sprite(benchmark::State& state) { scan_and_encode(state, Content::REALISTIC); }
void BM_encode_row_one_pixel_runs(benchmark::State& state)
{
    scan_and_encode(state, Content::ONE_PIXEL_RUNS);
}
void BM_encode_row_one_pixel_fills(benchmark::State& state)
{
    scan_and_encode(state, Content::ONE_PIXEL_FILLS);
}

BENCHMARK(BM_scan_outline_sprite);
BENCHMARK(BM_encode_row_sprite);
BENCHMARK(BM_encode_row_one_pixel_runs);
BENCHMARK(BM_encode_row_one_pixel_fills);

}  // namespace

}  // namespace pixform::bench
