// Frame-table reading as /L and /X do it: every FrameRecord of a 300-frame
// file, and each frame's outline and command-offset tables. Counts records
// or table entries.
#include <benchmark/benchmark.h>

#include "bench_frames.h"
#include "slp/slp_layout.h"

namespace pixform::bench {

namespace {

// The static file is built on the first call and shared by both benchmarks. Each calls this before
// its timed loop, so building the frames stays out of the measured time.
const Bytes& file_of_300_frames()
{
    static const Bytes slp = [] {
        std::vector<Frame> frames;
        for (uint32_t i = 0; i < 300; ++i) frames.push_back(make_frame(48, 40, Content::REALISTIC, i + 1));
        return make_slp(frames, Storage::COPIES);
    }();
    return slp;
}

void BM_read_frame_records(benchmark::State& state)
{
    const SlpFile file = slp_file(file_of_300_frames());
    const int32_t count = read_frame_count(file);
    for (auto _ : state) {
        // Frame numbers start at 1, so the bound is inclusive.
        for (int32_t n = 1; n <= count; ++n) {
            const FrameRecord record = read_frame_record(file, n);
            // Keeps the compiler from dropping a read whose result nothing else uses.
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_read_row_tables(benchmark::State& state)
{
    const SlpFile file = slp_file(file_of_300_frames());
    const int32_t count = read_frame_count(file);
    int64_t rows = 0;
    for (auto _ : state) {
        // Reset on each pass, so that after the loop it holds one pass's rows. Summed over two
        // passes of 12000 rows, it would reach 24000 and the final multiplication would give
        // 48000.
        rows = 0;
        for (int32_t n = 1; n <= count; ++n) {
            const FrameRecord record = read_frame_record(file, n);
            // Rows count from 0, unlike frames.
            for (int64_t r = 0; r < record.height; ++r) {
                benchmark::DoNotOptimize(read_outline_entry(file, record, r));
                benchmark::DoNotOptimize(read_command_offset(file, record, r));
            }
            rows += record.height;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_read_frame_records);
BENCHMARK(BM_read_row_tables);

}  // namespace

}  // namespace pixform::bench
