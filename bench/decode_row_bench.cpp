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

void BM_decode_row(benchmark::State& state, Content content, Storage storage, DecodeLoop loop,
                   uint32_t frame_count)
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

// name, content, storage, loop, frames
BENCHMARK_CAPTURE(BM_decode_row, sprite_copies_portable, Content::REALISTIC, Storage::COPIES,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, sprite_copies_sse2, Content::REALISTIC, Storage::COPIES, DecodeLoop::SSE2,
                  8u);
BENCHMARK_CAPTURE(BM_decode_row, 96_sprites_copies_portable, Content::REALISTIC, Storage::COPIES,
                  DecodeLoop::PORTABLE, 96u);
BENCHMARK_CAPTURE(BM_decode_row, 96_sprites_copies_sse2, Content::REALISTIC, Storage::COPIES,
                  DecodeLoop::SSE2, 96u);
BENCHMARK_CAPTURE(BM_decode_row, 96_sprites_runs_only_portable, Content::REALISTIC, Storage::RUNS_ONLY,
                  DecodeLoop::PORTABLE, 96u);
BENCHMARK_CAPTURE(BM_decode_row, 96_sprites_runs_only_sse2, Content::REALISTIC, Storage::RUNS_ONLY,
                  DecodeLoop::SSE2, 96u);
BENCHMARK_CAPTURE(BM_decode_row, sprite_runs_only_portable, Content::REALISTIC, Storage::RUNS_ONLY,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, sprite_runs_only_sse2, Content::REALISTIC, Storage::RUNS_ONLY,
                  DecodeLoop::SSE2, 8u);
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_commands_portable, Content::ONE_PIXEL_RUNS, Storage::COPIES,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_commands_sse2, Content::ONE_PIXEL_RUNS, Storage::COPIES,
                  DecodeLoop::SSE2, 8u);
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_fills_portable, Content::ONE_PIXEL_FILLS, Storage::RUNS_ONLY,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_fills_sse2, Content::ONE_PIXEL_FILLS, Storage::RUNS_ONLY,
                  DecodeLoop::SSE2, 8u);

}  // namespace

}  // namespace pixform::bench
