// What /B can tell from the first bytes of an input bitmap before it reads
// any row: whether the file is a bitmap that its row reader would garble,
// and whether its colour table is the game's. Pure: bytes in, a verdict out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixform {

// The bytes of a file that the check can look at: the header of any
// ordinary bitmap (information headers up to 124 bytes) and a 256-entry
// colour table behind it.
constexpr size_t BMP_CHECK_PREFIX = 14 + 124 + 256 * 4;

enum class BitmapHeader {
    UNCHECKED,     // not "BM", or too short to hold the bit depth and compression
    NOT_8_BIT,     // declares other than 8 bits per pixel, or some compression
    GAME_PALETTE,  // 8-bit, uncompressed, and every colour it holds is the game's
    OWN_PALETTE,   // 8-bit, uncompressed, with a colour that is not the game's
};

// Where the colour table ends (offset of the byte behind its last entry), or
// 0 when the header gives no 8-bit uncompressed table. 64-bit: a header may
// declare any size.
int64_t colour_table_end(const uint8_t* head, size_t size);

// `head` holds the file's first `size` bytes (all of them when the file is
// shorter than its colour table); entries or bytes beyond them are not
// compared.
BitmapHeader check_bitmap_header(const uint8_t* head, size_t size);

}  // namespace pixform
