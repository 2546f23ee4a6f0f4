// decode_row on whole frames: sprite-like rows stored with copy commands or
// with runs only, and rows of one-pixel commands, with each command loop;
// and rows decoded two side by side, as /X decodes them.
// Eight frames are decoded again and again, which lets the branch predictor
// learn their commands; the 96-frame sets are too long for that, as a real
// file is. Counts decoded pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench_frames.h"
#include "slp/decode_row.h"

namespace pixform::bench {

namespace {

void BM_decode_row(benchmark::State& state, Content content, Storage storage, DecodeLoop loop,
                   uint32_t frame_count)
{
    // SkipWithError does not leave the function, so the return is needed.
    if (!decode_loop_available(loop)) {
        state.SkipWithError("this build has no such loop");
        return;
    }
    std::vector<Frame> frames;
    // Seeds start at 1 and differ per frame, so each sprite gets its own rows, while every variant
    // with the same content and count decodes the same pictures.
    for (uint32_t i = 0; i < frame_count; ++i) frames.push_back(make_frame(200, 200, content, i + 1));
    const Bytes slp = make_slp(frames, storage);
    const SlpFile file = slp_file(slp);
    // Allocated once outside the timed loop; every row overwrites the same two buffers.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[MAX_ROW_BYTES]);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[MAX_ROW_BYTES]);
    for (auto _ : state) {
        for (int32_t n = 1; n <= int32_t(frames.size()); ++n) {
            // Frames are numbered from 1. Reading the record and the two row tables is part of the
            // measured time.
            const FrameRecord record = read_frame_record(file, n);
            for (int64_t r = 0; r < record.height; ++r) {
                const size_t length = decode_row_with(loop, file, read_command_offset(file, record, r),
                                                      read_outline_entry(file, record, r), record.width, 1,
                                                      pixels.get(), mask.get());
                benchmark::DoNotOptimize(length);
            }
            // Makes the compiler treat the decoded bytes as read, so that their stores are kept.
            benchmark::ClobberMemory();
        }
    }
    // Counts whole frames, transparent pixels and outline padding included: 8 frames of 200 x 200
    // are 320000 items per iteration. The byte rate below is that of the SLP data, header and
    // tables included, and not of the decoded output.
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
    state.SetBytesProcessed(state.iterations() * int64_t(slp.size()));
}

// Each row from the bottom up begun beside the row above it, and that row
// finished and copied into place, as /X does.
void BM_decode_rows_beside(benchmark::State& state, Content content, Storage storage, uint32_t frame_count)
{
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < frame_count; ++i) frames.push_back(make_frame(200, 200, content, i + 1));
    const Bytes slp = make_slp(frames, storage);
    const SlpFile file = slp_file(slp);
    // Twice the size of one row, because the row above is copied in behind the row decoded here.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[2 * MAX_ROW_BYTES]), mask(new uint8_t[2 * MAX_ROW_BYTES]);
    // The row above needs buffers of its own: its final place depends on the length of the row
    // below it, which is known only once that row is decoded.
    std::unique_ptr<uint8_t[]> above_pixels(new uint8_t[MAX_ROW_BYTES]),
        above_mask(new uint8_t[MAX_ROW_BYTES]);
    for (auto _ : state) {
        for (int32_t n = 1; n <= int32_t(frames.size()); ++n) {
            const FrameRecord record = read_frame_record(file, n);
            // Takes rows in pairs from the bottom: a height of 5 gives rows 4 and 3, then 2 and 1,
            // then 0 alone.
            for (int64_t r = int64_t(record.height) - 1; r >= 0; r -= 2) {
                // Reached only with an odd height. Row 0 has no row above it, and r - 1 would
                // index the tables at -1.
                if (r == 0) {
                    benchmark::DoNotOptimize(decode_row(file, read_command_offset(file, record, r),
                                                        read_outline_entry(file, record, r), record.width, 1,
                                                        pixels.get(), mask.get()));
                    break;
                }
                PendingRow above{read_command_offset(file, record, r - 1),
                                 read_outline_entry(file, record, r - 1), record.width, above_pixels.get(),
                                 above_mask.get()};
                // Shared by the two calls below, as `above` is: decode_row_beside gets both first,
                // and finish_row carries on from them, so the order is fixed.
                int64_t stop = 0;
                const size_t length = decode_row_beside(file, read_command_offset(file, record, r),
                                                        read_outline_entry(file, record, r), record.width, 1,
                                                        pixels.get(), mask.get(), &stop, above);
                const size_t above_length = finish_row(file, 1, above, &stop);
                // Puts the row above directly behind the row just decoded, the order in which a
                // bottom-up bitmap stores them.
                std::memcpy(pixels.get() + length, above.pixels, above_length);
                std::memcpy(mask.get() + length, above.mask, above_length);
                benchmark::DoNotOptimize(length + above_length);
            }
            benchmark::ClobberMemory();
        }
    }
    // A pass of the row loop handles two rows, but the count is still taken from whole frames, so
    // the rates compare directly with those of BM_decode_row.
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
    state.SetBytesProcessed(state.iterations() * int64_t(slp.size()));
}

// Both variants decode the same 96 pictures and differ only in how the rows are stored, which
// shows the cost of the command mix.
BENCHMARK_CAPTURE(BM_decode_rows_beside, 96_sprites_copies, Content::REALISTIC, Storage::COPIES, 96u);
BENCHMARK_CAPTURE(BM_decode_rows_beside, 96_sprites_runs_only, Content::REALISTIC, Storage::RUNS_ONLY, 96u);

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
// The 8-frame counterpart of the 96-frame runs-only pair above.
BENCHMARK_CAPTURE(BM_decode_row, sprite_runs_only_portable, Content::REALISTIC, Storage::RUNS_ONLY,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, sprite_runs_only_sse2, Content::REALISTIC, Storage::RUNS_ONLY,
                  DecodeLoop::SSE2, 8u);
// The class changes at each pixel, so even the copy writer cannot join two of them.
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_commands_portable, Content::ONE_PIXEL_RUNS, Storage::COPIES,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_commands_sse2, Content::ONE_PIXEL_RUNS, Storage::COPIES,
                  DecodeLoop::SSE2, 8u);
// RUNS_ONLY matters here: the copy writer would find no run of three equal colours and pack each
// row into a single colour list.
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_fills_portable, Content::ONE_PIXEL_FILLS, Storage::RUNS_ONLY,
                  DecodeLoop::PORTABLE, 8u);
BENCHMARK_CAPTURE(BM_decode_row, one_pixel_fills_sse2, Content::ONE_PIXEL_FILLS, Storage::RUNS_ONLY,
                  DecodeLoop::SSE2, 8u);

}  // namespace

}  // namespace pixform::bench
