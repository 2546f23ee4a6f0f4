// A whole frame export without files: the frame record, then every row from
// the bottom up decoded straight into the two bitmaps' buffers behind their
// 1078-byte headers and padded to four bytes, as export_frame lays them out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench_frames.h"
#include "bmp/bmp_template.h"
#include "slp/decode_row.h"

namespace pixform::bench {

namespace {

void export_frames(benchmark::State& state, int32_t width, int32_t height, Content content)
{
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < 8; ++i) frames.push_back(make_frame(width, height, content, i + 1));
    const Bytes slp = make_slp(frames, Storage::COPIES);
    const SlpFile file = slp_file(slp);
    // decode_row is not told how much room is left, so a full MAX_ROW_BYTES stays spare behind the
    // last row.
    const size_t capacity = BMP_HEADER_SIZE + size_t(row_stride(width)) * size_t(height) + MAX_ROW_BYTES;
    std::unique_ptr<uint8_t[]> image(new uint8_t[capacity]);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[capacity]);
    for (auto _ : state) {
        for (int32_t n = 1; n <= int32_t(frames.size()); ++n) {
            const FrameRecord record = read_frame_record(file, n);
            // Both headers are laid down anew for each frame, as an export of separate files would
            // need, and this copying is timed too.
            std::memcpy(image.get(), bmp_template(), BMP_HEADER_SIZE);
            std::memcpy(mask.get(), bmp_template(), BMP_HEADER_SIZE);
            size_t size = BMP_HEADER_SIZE;
            // Bitmaps store the bottom row first, so the rows can be decoded in file order with no
            // later move.
            for (int64_t r = int64_t(record.height) - 1; r >= 0; --r) {
                size_t length = decode_row(file, read_command_offset(file, record, r),
                                           read_outline_entry(file, record, r), record.width, 1,
                                           image.get() + size, mask.get() + size);
                // Pads both buffers alike: a length of 198 gets two zero bytes, and the next row
                // starts at 200. A length already divisible by four gets none.
                while (length % 4 != 0) {
                    image[size + length] = 0;
                    mask[size + length] = 0;
                    ++length;
                }
                size += length;
            }
            // The file size is known only after the last row, so it is patched into the finished
            // headers.
            put_u32le(image.get() + BMP_FILE_SIZE_AT, uint32_t(size));
            put_u32le(mask.get() + BMP_FILE_SIZE_AT, uint32_t(size));
            benchmark::DoNotOptimize(image.get());
            benchmark::DoNotOptimize(mask.get());
            benchmark::ClobberMemory();
        }
    }
    // Counts the pixels of one bitmap, although each is written to both image and mask.
    state.SetItemsProcessed(state.iterations() * pixel_count(frames));
}

void BM_export_frame_sprite_200x200(benchmark::State& state)
{
    export_frames(state, 200, 200, Content::REALISTIC);
}
void BM_export_frame_sprite_80x100(benchmark::State& state)
{
    export_frames(state, 80, 100, Content::REALISTIC);
}
void BM_export_frame_sprite_600x400(benchmark::State& state)
{
    export_frames(state, 600, 400, Content::REALISTIC);
}
// Same frame size as the 200 x 200 sprite, so the two results differ by content alone.
void BM_export_frame_one_pixel_commands(benchmark::State& state)
{
    export_frames(state, 200, 200, Content::ONE_PIXEL_RUNS);
}

BENCHMARK(BM_export_frame_sprite_200x200);
BENCHMARK(BM_export_frame_sprite_80x100);
BENCHMARK(BM_export_frame_sprite_600x400);
BENCHMARK(BM_export_frame_one_pixel_commands);

}  // namespace

}  // namespace pixform::bench
