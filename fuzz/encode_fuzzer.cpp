// Fuzz target: one pixel row and its mask row. The row is scanned and
// encoded, and the command bytes decoded again: every position must come
// back with its mask class (transparent, opaque with its colour, shadow,
// player 16 to 25) and mask bytes of no class must come back transparent.
// Both run searches must give the same outline and the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/failure.h"
#include "slp/decode_row.h"
#include "slp/encode_row.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void round_trip(const uint8_t* pixels, const uint8_t* mask, int32_t width, int player)
{
    const pixform::OutlineEntry outline = pixform::scan_outline(mask, width);
    pixform::Bytes commands;
    pixform::encode_row(pixels, mask, width, outline, commands);
    int64_t counts[2] = {};
    for (pixform::RunSearch search : {pixform::RunSearch::PORTABLE, pixform::RunSearch::SSE2}) {
        if (!pixform::run_search_available(search)) continue;
        const pixform::OutlineEntry other = pixform::scan_outline_with(search, mask, width);
        check(other.left_padding == outline.left_padding && other.right_padding == outline.right_padding);
        std::vector<uint8_t> room(pixform::encoded_row_room(width, outline));
        int64_t& unclassed = counts[search == pixform::RunSearch::SSE2 ? 1 : 0];
        const uint8_t* end =
            pixform::encode_row_with(search, pixels, mask, width, outline, room.data(), unclassed);
        check(size_t(end - room.data()) == commands.size() &&
              std::equal(commands.begin(), commands.end(), room.begin()));
    }
    check(!pixform::run_search_available(pixform::RunSearch::SSE2) || counts[0] == counts[1]);
    const pixform::SlpFile file = pixform::slp_file(commands);
    std::vector<uint8_t> got_pixels(pixform::MAX_ROW_BYTES + 4), got_mask(pixform::MAX_ROW_BYTES + 4);
    const size_t length =
        pixform::decode_row(file, 0, outline, width, player, got_pixels.data(), got_mask.data());
    check(length == size_t(width));
    for (int32_t k = 0; k < width; ++k) {
        const uint8_t m = mask[k];
        const uint8_t gm = got_mask[size_t(k)], gp = got_pixels[size_t(k)];
        if (m == pixform::MASK_OPAQUE) {
            check(gm == m && gp == pixels[k]);
        } else if (m == pixform::MASK_SHADOW) {
            check(gm == m && gp == pixform::MASK_SHADOW);
        } else if (m >= 16 && m <= 25) {
            check(gm == m && gp == uint8_t(m - 16 + 16 * player));
        } else {
            check(gm == 0 && gp == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0 picks the player; the rest is the pixel row, then the mask row.
    if (size < 1) return 0;
    const int player = data[0] % 9;
    const size_t half = (size - 1) / 2;
    if (half > pixform::MAX_ROW_BYTES) return 0;
    try {
        round_trip(data + 1, data + 1 + half, int32_t(half), player);
    } catch (const pixform::Failure&) {
        check(half >= 4096);  // only a gap of 4096 or more cannot be encoded
    }
    return 0;
}
