// decode_row on whole frames: sprite-like rows stored with copy commands or
// with runs only, and rows of one-pixel commands, with each command loop.
// Eight frames are decoded again and again, which lets the branch predictor
// learn their commands; the 96-frame sets are too long for that, as a real
// file is. Counts decoded pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_frames.h"
#include "slp/decode_row.h"

namespace pixform::bench {

namespace {

void decode_all_rows(benchmark::State& state, Content content, Storage storage, DecodeLoop loop,
                     uint32_t frame_count = 8)
{
    if (!decode_loop_available(loop)) {
        state.SkipWithError("this build has no such loop");
        return;
    }
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < frame_count; ++i) frames.push_back(make_frame(200, 200, content, i + 1));
    const Bytes slp = make_slp(frames, storage);
    const SlpFile file = slp_file(slp);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[MAX_ROW_BYTES]);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[MAX_ROW_BYTES]);
    for (auto _ : state) {
        for (int32_t n = 1; n <= int32_t(frames.size()); ++n) {
            const FrameRecord record = read_frame_record(file, n);
            for (int64_t r = 0; r < record.height; ++r) {
                const size_t length = decode_row_with(loop, file, read_command_offset(file, record, r),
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

void BM_decode_row_sprite_copies(benchmark::State& state, DecodeLoop loop)
{
    decode_all_rows(state, Content::REALISTIC, Storage::COPIES, loop);
}
void BM_decode_row_96_sprites_copies(benchmark::State& state, DecodeLoop loop)
{
    decode_all_rows(state, Content::REALISTIC, Storage::COPIES, loop, 96);
}
void BM_decode_row_96_sprites_runs_only(benchmark::State& state, DecodeLoop loop)
{
    decode_all_rows(state, Content::REALISTIC, Storage::RUNS_ONLY, loop, 96);
}
void BM_decode_row_sprite_runs_only(benchmark::State& state, DecodeLoop loop)
{
    decode_all_rows(state, Content::REALISTIC, Storage::RUNS_ONLY, loop);
}
void BM_decode_row_one_pixel_commands(benchmark::State& state, DecodeLoop loop)
{
    decode_all_rows(state, Content::ONE_PIXEL_RUNS, Storage::COPIES, loop);
}
void BM_decode_row_one_pixel_fills(benchmark::State& state, DecodeLoop loop)
{
    decode_all_rows(state, Content::ONE_PIXEL_FILLS, Storage::RUNS_ONLY, loop);
}

BENCHMARK_CAPTURE(BM_decode_row_sprite_copies, portable, DecodeLoop::PORTABLE);
BENCHMARK_CAPTURE(BM_decode_row_sprite_copies, sse2, DecodeLoop::SSE2);
BENCHMARK_CAPTURE(BM_decode_row_96_sprites_copies, portable, DecodeLoop::PORTABLE);
BENCHMARK_CAPTURE(BM_decode_row_96_sprites_copies, sse2, DecodeLoop::SSE2);
BENCHMARK_CAPTURE(BM_decode_row_96_sprites_runs_only, portable, DecodeLoop::PORTABLE);
BENCHMARK_CAPTURE(BM_decode_row_96_sprites_runs_only, sse2, DecodeLoop::SSE2);
BENCHMARK_CAPTURE(BM_decode_row_sprite_runs_only, portable, DecodeLoop::PORTABLE);
BENCHMARK_CAPTURE(BM_decode_row_sprite_runs_only, sse2, DecodeLoop::SSE2);
BENCHMARK_CAPTURE(BM_decode_row_one_pixel_commands, portable, DecodeLoop::PORTABLE);
BENCHMARK_CAPTURE(BM_decode_row_one_pixel_commands, sse2, DecodeLoop::SSE2);
BENCHMARK_CAPTURE(BM_decode_row_one_pixel_fills, portable, DecodeLoop::PORTABLE);
BENCHMARK_CAPTURE(BM_decode_row_one_pixel_fills, sse2, DecodeLoop::SSE2);

}  // namespace

}  // namespace pixform::bench
