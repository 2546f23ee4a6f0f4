// Fuzz target: SLP file bytes. Every frame is exported as /X would export it,
// but into memory: the frame records, outline entries, command offsets and
// row decoder of the library are driven directly, so no file is written.
// Both command loops must give the same rows and fail on the same row, a
// row must come out alike from any prefix of the file that holds its
// commands, and two rows decoded side by side must come out as each alone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/failure.h"
#include "slp/decode_row.h"
#include "slp/slp_layout.h"

namespace {

constexpr int32_t MAX_FRAME_NUMBER = 32767;
constexpr int32_t MAX_SIDE = 32767;
constexpr int64_t MAX_FRAME_PIXELS = 1000000;  // the harness's own cap, so runs stay fast
constexpr int64_t MAX_RUN_WORK = 100000;       // row bytes decoded per input (rows count 1 more), all frames
constexpr int32_t CENTER_FLOOR = -2100000000;

// What /X's reading of the file in parts relies on: a row that stops short
// of the end of the bytes at hand has read none at or past it, so the
// shortest prefix of the file that holds its commands gives the same row,
// the same stop and no failure; and a prefix cut inside its commands gives
// no failure and no stop short of the cut. `pixels` and `mask` hold the row
// decoded from the whole file, `length` bytes, which stopped at `stop`.
void check_prefixes(const pixform::SlpFile& file, int32_t offset, pixform::OutlineEntry outline,
                    int32_t width, int player, const std::vector<uint8_t>& pixels,
                    const std::vector<uint8_t>& mask, size_t length, int64_t stop,
                    std::vector<uint8_t>& scratch_pixels, std::vector<uint8_t>& scratch_mask)
{
    if (stop >= file.size) return;  // the row ran into the file's end: no shorter prefix holds it
    const pixform::SlpFile holding{file.data, stop + 1};
    int64_t again = -1;
    size_t n = 0;
    try {
        n = pixform::decode_row(holding, offset, outline, width, player, scratch_pixels.data(),
                                scratch_mask.data(), &again);
    } catch (const pixform::Failure&) {
        std::abort();
    }
    if (again != stop || n != length ||
        !std::equal(pixels.begin(), pixels.begin() + long(length), scratch_pixels.begin()) ||
        !std::equal(mask.begin(), mask.begin() + long(length), scratch_mask.begin()))
        std::abort();
    if (stop <= offset) return;
    const pixform::SlpFile cut{file.data, offset + 1 + (stop - offset) / 2};
    try {
        pixform::decode_row(cut, offset, outline, width, player, scratch_pixels.data(), scratch_mask.data(),
                            &again);
    } catch (const pixform::Failure&) {
        std::abort();
    }
    if (again < cut.size) std::abort();
}

// What /X's decoding of two rows side by side relies on: the row below
// (`offset`, `outline`: whole, `length` bytes in `pixels` and `mask`,
// stopped at `stop`, or failed) comes out the same beside the row above,
// and the row above, finished after it, as it comes out alone.
void check_beside(const pixform::SlpFile& file, const pixform::FrameRecord& record, int64_t r, int32_t offset,
                  pixform::OutlineEntry outline, int player, bool failed, const std::vector<uint8_t>& pixels,
                  const std::vector<uint8_t>& mask, size_t length, int64_t stop,
                  std::vector<uint8_t>& scratch_pixels, std::vector<uint8_t>& scratch_mask,
                  std::vector<uint8_t>& above_pixels, std::vector<uint8_t>& above_mask)
{
    if (r < 1) return;
    const pixform::OutlineEntry above_outline = pixform::read_outline_entry(file, record, r - 1);
    const int32_t above_offset = pixform::read_command_offset(file, record, r - 1);
    pixform::PendingRow above{above_offset, above_outline, record.width, above_pixels.data(),
                              above_mask.data()};
    size_t n = 0;
    int64_t at = -1;
    try {
        n = pixform::decode_row_beside(file, offset, outline, record.width, player, scratch_pixels.data(),
                                       scratch_mask.data(), &at, above);
    } catch (const pixform::Failure&) {
        if (!failed) std::abort();
        return;
    }
    if (failed || n != length || at != stop ||
        !std::equal(pixels.begin(), pixels.begin() + long(length), scratch_pixels.begin()) ||
        !std::equal(mask.begin(), mask.begin() + long(length), scratch_mask.begin()))
        std::abort();
    bool above_failed = false;
    try {
        n = pixform::finish_row(file, player, above, &at);
    } catch (const pixform::Failure&) {
        above_failed = true;
    }
    bool alone_failed = false;
    size_t alone = 0;
    int64_t alone_stop = 0;
    try {
        alone = pixform::decode_row(file, above_offset, above_outline, record.width, player,
                                    scratch_pixels.data(), scratch_mask.data(), &alone_stop);
    } catch (const pixform::Failure&) {
        alone_failed = true;
    }
    if (above_failed != alone_failed) std::abort();
    if (!alone_failed &&
        (n != alone || at != alone_stop ||
         !std::equal(above_pixels.begin(), above_pixels.begin() + long(n), scratch_pixels.begin()) ||
         !std::equal(above_mask.begin(), above_mask.begin() + long(n), scratch_mask.begin())))
        std::abort();
}

void export_to_memory(const pixform::SlpFile& file, int player)
{
    std::vector<uint8_t> pixels(pixform::MAX_ROW_BYTES + 4), mask(pixform::MAX_ROW_BYTES + 4);
    std::vector<uint8_t> other_pixels(pixform::MAX_ROW_BYTES + 4), other_mask(pixform::MAX_ROW_BYTES + 4);
    std::vector<uint8_t> above_pixels(pixform::MAX_ROW_BYTES), above_mask(pixform::MAX_ROW_BYTES);
    const int32_t count = pixform::read_frame_count(file);
    const int32_t last = count > MAX_FRAME_NUMBER ? MAX_FRAME_NUMBER : count;
    int64_t work_left = MAX_RUN_WORK;
    for (int32_t n = 1; n <= last && work_left > 0; ++n) {
        // Records at or past the end read as all 0: frames of no rows, alike.
        if (int64_t(n) * pixform::FRAME_RECORD_SIZE >= file.size) break;
        const pixform::FrameRecord record = pixform::read_frame_record(file, n);
        if (record.center_x <= CENTER_FLOOR || record.center_y <= CENTER_FLOOR) continue;
        if (record.width < 0 || record.width > MAX_SIDE || record.height < 0 || record.height > MAX_SIDE)
            pixform::fail("frame size outside 0 to 32767");
        if (int64_t(record.width) * record.height > MAX_FRAME_PIXELS) continue;
        for (int64_t r = int64_t(record.height) - 1; r >= 0 && work_left > 0; --r) {
            const pixform::OutlineEntry outline = pixform::read_outline_entry(file, record, r);
            const int32_t offset = pixform::read_command_offset(file, record, r);
            bool failed = false;
            size_t length = 0;
            int64_t stop = 0;
            try {
                length = pixform::decode_row_with(pixform::DecodeLoop::PORTABLE, file, offset, outline,
                                                  record.width, player, pixels.data(), mask.data(), &stop);
            } catch (const pixform::Failure&) {
                failed = true;
            }
            if (pixform::decode_loop_available(pixform::DecodeLoop::SSE2)) {
                bool other_failed = false;
                size_t other = 0;
                int64_t other_stop = 0;
                try {
                    other = pixform::decode_row_with(pixform::DecodeLoop::SSE2, file, offset, outline,
                                                     record.width, player, other_pixels.data(),
                                                     other_mask.data(), &other_stop);
                } catch (const pixform::Failure&) {
                    other_failed = true;
                }
                if (other_failed != failed || other != length || (!failed && other_stop != stop) ||
                    !std::equal(pixels.begin(), pixels.begin() + long(length), other_pixels.begin()) ||
                    !std::equal(mask.begin(), mask.begin() + long(length), other_mask.begin()))
                    std::abort();
            }
            check_beside(file, record, r, offset, outline, player, failed, pixels, mask, length, stop,
                         other_pixels, other_mask, above_pixels, above_mask);
            if (failed) pixform::fail("row fails");
            check_prefixes(file, offset, outline, record.width, player, pixels, mask, length, stop,
                           other_pixels, other_mask);
            if (length > pixform::MAX_ROW_BYTES) std::abort();
            work_left -= int64_t(length) + 1;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The version bytes are never read by the program; the first one picks
    // the player number so every player's colour limit is reached.
    const int player = size > 0 ? data[0] % 9 : 1;
    const pixform::SlpFile file{data, int64_t(size)};
    try {
        export_to_memory(file, player);
    } catch (const pixform::Failure&) {
    } catch (const pixform::ProgramEnd&) {
    }
    return 0;
}
