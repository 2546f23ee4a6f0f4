// decode_row on whole frames: sprite-like rows stored with copy commands or
// with runs only, and rows of one-pixel commands. Counts decoded pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_frames.h"
#include "slp/decode_row.h"

namespace pixform::bench {

namespace {

void decode_all_rows(benchmark::State& state, Content content, Storage storage)
{
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < 8; ++i) frames.push_back(make_frame(200, 200, content, i + 1));
    const Bytes slp = make_slp(frames, storage);
    const SlpFile file = slp_file(slp);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[MAX_ROW_BYTES]);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[MAX_ROW_BYTES]);
    for (auto _ : state) {
        for (int32_t n = 1; n <= int32_t(frames.size()); ++n) {
            const FrameRecord record = read_frame_record(file, n);
            for (int64_t r = 0; r < record.height; ++r) {
                const size_t length = decode_row(file, read_command_offset(file, record, r),
                                                 read_outline_entry(file, record, r), record.width, 1,
                                                 pixels.get(), mask.get());
                benchmark::DoNotOptimize(length);
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
    state.SetBytesProcessed(state.iterations() * int64_t(slp.size()));
}

void BM_decode_row_sprite_copies(benchmark::State& state)
{
    decode_all_rows(state, Content::REALISTIC, Storage::COPIES);
}
void BM_decode_row_sprite_runs_only(benchmark::State& state)
{
    decode_all_rows(state, Content::REALISTIC, Storage::RUNS_ONLY);
}
void BM_decode_row_one_pixel_commands(benchmark::State& state)
{
    decode_all_rows(state, Content::ONE_PIXEL_RUNS, Storage::COPIES);
}
void BM_decode_row_one_pixel_fills(benchmark::State& state)
{
    decode_all_rows(state, Content::ONE_PIXEL_FILLS, Storage::RUNS_ONLY);
}

BENCHMARK(BM_decode_row_sprite_copies);
BENCHMARK(BM_decode_row_sprite_runs_only);
BENCHMARK(BM_decode_row_one_pixel_commands);
BENCHMARK(BM_decode_row_one_pixel_fills);

}  // namespace

}  // namespace pixform::bench
