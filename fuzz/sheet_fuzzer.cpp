// Fuzz target: pixsheet's path from SLP bytes to a PNG sheet, in memory.
// Byte 0 picks the choices (player, hot-spot cross, background, scale,
// columns); the rest is the SLP file. A sheet must fill exactly its size,
// and its PNG must read back, through the PNG reader, as the same pixels;
// anything else, or a failure escaping the sheet step, aborts.
#include <cstdint>
#include <cstdlib>

#include "commands/draw_sheet.h"
#include "host/failure.h"
#include "png/png_reader.h"
#include "png/png_writer.h"

namespace {

using namespace pixform;

constexpr int64_t LARGEST_SIDE = 512;          // the harness's own cap, so runs stay fast
constexpr int64_t MAX_FRAME_PIXELS = 1000000;  // rows decoded at most, all frames together
constexpr int32_t MAX_FRAME_NUMBER = 32767;

// The rows the file's records would have decoded, frames of a size outside
// 0 to 32767 not counted (they are left empty without a row read).
int64_t declared_pixels(const SlpFile& file)
{
    const int32_t count = read_frame_count(file);
    const int32_t last = count > MAX_FRAME_NUMBER ? MAX_FRAME_NUMBER : count;
    int64_t pixels = 0;
    for (int32_t n = 1; n <= last; ++n) {
        const FrameRecord r = read_frame_record(file, n);
        if (r.width < 0 || r.width > 32767 || r.height < 0 || r.height > 32767) continue;
        pixels += int64_t(r.width + 1) * r.height + 1;  // a row costs one more, a frame one
        if (pixels > MAX_FRAME_PIXELS) return pixels;
    }
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const SlpFile file{data + 1, int64_t(size - 1)};
    if (declared_pixels(file) > MAX_FRAME_PIXELS) return 0;
    SheetChoices choices;
    choices.player = pick % 9;
    choices.hotspot = (pick & 0x10) != 0;
    choices.background = (pick & 0x20) != 0;
    choices.background_rgb[0] = pick;
    choices.background_rgb[1] = uint8_t(pick * 7);
    choices.background_rgb[2] = uint8_t(pick * 13);
    choices.scale = (pick & 0x40) != 0 ? 2 : 1;
    choices.columns = (pick & 0x80) != 0 ? 1 : 0;
    choices.largest_side = LARGEST_SIDE;
    Sheet sheet;
    try {
        sheet = draw_sheet(file, choices);
    } catch (const Failure&) {
        std::abort();  // damaged frames are the sheet step's to leave empty
    }
    if (!sheet.refusal.empty()) {
        if (!sheet.rgba.empty()) std::abort();
        return 0;
    }
    if (sheet.width < 1 || sheet.height < 1 || sheet.width > LARGEST_SIDE || sheet.height > LARGEST_SIDE)
        std::abort();
    if (sheet.rgba.size() != size_t(sheet.width) * size_t(sheet.height) * 4) std::abort();
    if (int64_t(sheet.width) != (sheet.columns * sheet.cell_width + sheet.columns - 1) * choices.scale)
        std::abort();
    try {
        const Bytes png = write_png(sheet.rgba.data(), sheet.width, sheet.height);
        const Picture back = read_png(png.data(), png.size());
        if (back.width != sheet.width || back.height != sheet.height ||
            back.colours.size() != size_t(sheet.width) * size_t(sheet.height))
            std::abort();
        for (size_t i = 0; i < back.colours.size(); ++i) {
            const uint8_t* p = &sheet.rgba[4 * i];
            const uint32_t want = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            if (back.colours[i] != want) std::abort();
            if (p[3] == 0 && want != 0) std::abort();  // alpha 0 is stored as (0, 0, 0, 0)
            if (p[3] != 0 && p[3] != 255 && !(p[3] == 128 && (want & 0xFFFFFF) == 0)) std::abort();
        }
    } catch (const Failure&) {
        std::abort();
    }
    return 0;
}
