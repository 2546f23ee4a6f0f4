// Fuzz target: pixfix's whole path from a file's bytes, as image and mask.
// A frame bitmap that comes back must have /X's layout, read back as the
// game palette's numbers (a mask's all mask numbers, unless its file held
// the game's), and be "already fine" on a second pass; a check that fails,
// or a failure on pixfix's own output, aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bmp/bmp_reader.h"
#include "bmp/bmp_template.h"
#include "host/failure.h"
#include "pixfix/fix_frame.h"
#include "png/png_reader.h"

namespace {

using pixform::Bytes;
using namespace pixform;
using namespace pixform::pixfix;

constexpr int64_t MAX_PIXELS = int64_t(1) << 20;

uint32_t get_u32be(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixels a file declares, before any is decoded, so that a run stays
// small: the readers themselves accept any size up to 32767 x 32767.
int64_t declared_pixels(const uint8_t* data, size_t size)
{
    if (is_png(data, size) && size >= 24) {
        const int64_t width = get_u32be(data + 16), height = get_u32be(data + 20);
        return width > 32767 || height > 32767 ? 0 : width * height;  // larger: refused before decoding
    }
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return 0;
    if (pixform::get_u32le(data + 14) == 12)
        return int64_t(pixform::get_u16le(data + 18)) * pixform::get_u16le(data + 20);
    const int64_t height = pixform::get_i32le(data + 22);
    return int64_t(pixform::get_i32le(data + 18)) * (height < 0 ? -height : height);
}

// Whether a mask's file holds the whole palette as its table: its numbers
// are then the game's own and kept, whatever they are.
bool keeps_the_games_numbers(const uint8_t* data, size_t size, const Palette& palette)
{
    const Picture picture = read_picture(data, size);
    return picture.table.size() == 256 && table_is_palette(picture.table, palette);
}

void check_frame(const uint8_t* data, size_t size, const FixedFrame& fixed, ColourMap& map, FrameKind kind)
{
    if (!fixed.refusal.empty()) {
        if (kind != FrameKind::MASK || !fixed.bitmap.empty()) std::abort();
        return;
    }
    const Bytes& out = fixed.bitmap;
    if (out.size() < pixform::BMP_HEADER_SIZE) std::abort();
    // The template's header but for the size fields (+2, +18, +22, +34).
    const uint8_t* t = pixform::bmp_template();
    for (size_t i = 0; i < pixform::BMP_HEADER_SIZE; ++i) {
        const bool size_field = (i >= 2 && i < 6) || (i >= 18 && i < 26) || (i >= 34 && i < 38);
        if (!size_field && out[i] != t[i]) std::abort();
    }
    const pixform::Picture back = pixform::read_bmp(out.data(), out.size());  // must not fail
    const size_t stride = size_t(pixform::row_stride(back.width));
    if (out.size() != pixform::BMP_HEADER_SIZE + stride * size_t(back.height)) std::abort();
    if (back.table.size() != 256) std::abort();
    if (kind == FrameKind::IMAGE && fixed.misses.colours > fixed.misses.pixels) std::abort();
    // A mask written holds mask numbers only, unless its file held the game's.
    if (kind == FrameKind::MASK &&
        std::any_of(back.numbers.begin(), back.numbers.end(), [](uint8_t n) { return !is_mask_number(n); }) &&
        !keeps_the_games_numbers(data, size, map.palette))
        std::abort();
    const FixedFrame again = fix_frame(out.data(), out.size(), kind, map);
    if (again.bitmap != out || again.misses.pixels != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept from input to input, as over a run, and made afresh before it
    // holds so many colours that the run's memory grows.
    static ColourMap map = make_colour_map(game_palette());
    if (map.searched > (int64_t(1) << 16)) map = make_colour_map(game_palette());
    const int64_t pixels = declared_pixels(data, size);
    if (pixels > MAX_PIXELS) return 0;
    for (FrameKind kind : {FrameKind::IMAGE, FrameKind::MASK}) {
        FixedFrame fixed;
        try {
            fixed = fix_frame(data, size, kind, map);
        } catch (const pixform::Failure&) {
            continue;  // a refused file
        }
        try {
            check_frame(data, size, fixed, map, kind);
        } catch (const pixform::Failure&) {
            std::abort();
        }
    }
    return 0;
}
