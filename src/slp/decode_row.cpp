// The frame decoder: nine draw commands, their count rules, the one-byte
// commands that produce nothing, and the end-of-file rule.
#include "slp/decode_row.h"

#include <cstring>

#include "host/failure.h"

namespace pixform {

namespace {

// Short runs are stored in whole 16-byte pieces: a few stores of fixed size
// instead of a call per run. They may write past the run, but only into
// bytes that the row's room still holds and that later commands overwrite or
// the caller never reads.
constexpr size_t PIECE = 16;
constexpr size_t SHORT_FILL = 2 * PIECE;  // most fills
constexpr size_t SHORT_COPY = 4 * PIECE;  // every SmallCopy

template <size_t SHORT>
inline void fill_bytes(uint8_t* out, size_t count, uint8_t value, size_t room)
{
    if (count <= SHORT && room >= SHORT) {
        uint8_t piece[PIECE];
        std::memset(piece, value, PIECE);
        for (size_t i = 0; i < SHORT; i += PIECE) std::memcpy(out + i, piece, PIECE);
    } else {
        std::memset(out, value, count);
    }
}

// `available` is the number of source bytes that may be read.
inline void copy_bytes(uint8_t* out, const uint8_t* in, size_t count, size_t room, int64_t available)
{
    if (count <= SHORT_COPY && room >= SHORT_COPY && available >= int64_t(SHORT_COPY)) {
        std::memcpy(out, in, SHORT_COPY);  // one fixed-size copy: no branch on the count
    } else {
        std::memcpy(out, in, count);
    }
}

}  // namespace

size_t decode_row(const SlpFile& file, int32_t command_offset, OutlineEntry outline, int32_t width,
                  int player, uint8_t* pixels, uint8_t* mask)
{
    if (outline.right_padding < 0) {
        if (width < 0 || size_t(width) > MAX_ROW_BYTES) fail("row too long");
        std::memset(pixels, 0, size_t(width));
        std::memset(mask, 0, size_t(width));
        return size_t(width);
    }

    size_t n = 0;  // bytes produced so far
    auto make_room = [&](size_t count) {
        if (count > MAX_ROW_BYTES - n) fail("row too long");
    };
    auto append_fill = [&](size_t count, uint8_t pixel, uint8_t mask_value) {
        make_room(count);
        fill_bytes<SHORT_FILL>(pixels + n, count, pixel, MAX_ROW_BYTES - n);
        fill_bytes<SHORT_FILL>(mask + n, count, mask_value, MAX_ROW_BYTES - n);
        n += count;
    };
    // Colour bytes at p, as far as the file holds them; 0 for the rest.
    auto append_colours = [&](int64_t p, size_t count) {
        make_room(count);
        const int64_t available = file.size - p;
        if (available >= int64_t(count))
            copy_bytes(pixels + n, file.data + p, count, MAX_ROW_BYTES - n, available);
        else
            slp_read(file, p, pixels + n, count);
        fill_bytes<SHORT_COPY>(mask + n, count, MASK_OPAQUE, MAX_ROW_BYTES - n);
        n += count;
    };
    // The highest player colour byte whose pixel and mask values fit a byte.
    const int player_limit = 255 - 16 * (player > 1 ? player : 1);
    auto player_value = [&](uint8_t c) {
        if (c > player_limit) fail("player colour beyond 255");
        return uint8_t(c + 16 * player);
    };

    if (outline.left_padding > 0) append_fill(size_t(outline.left_padding), 0, MASK_TRANSPARENT);

    int64_t p = command_offset;
    if (p < 0) fail("negative offset in SLP file");
    while (p < file.size && file.data[p] != END_OF_ROW) {
        const uint8_t b = file.data[p++];
        const size_t high = b >> 4;
        // Commands of nibble class 6, 7, 10 and 11 carry their count in the
        // high nibble, or in the next byte when the high nibble is 0.
        auto nibble_count = [&]() -> size_t { return high != 0 ? high : slp_get8(file, p++); };
        switch (b & 0x0F) {
        case 0x2:    // LargeCopy
        case 0x3: {  // LargeSkip
            size_t count = high * 256 + slp_get8(file, p++);
            if ((b & 0x0F) == 0x3) {
                append_fill(count, 0, MASK_TRANSPARENT);
            } else {
                append_colours(p, count);
                p += int64_t(count);
            }
            break;
        }
        case 0x6: {  // PlayerCopy
            size_t count = nibble_count();
            make_room(count);
            for (size_t i = 0; i < count; ++i) {
                uint8_t c = slp_get8(file, p++);
                pixels[n] = player_value(c);
                mask[n] = uint8_t(c + MASK_PLAYER_BASE);
                ++n;
            }
            break;
        }
        case 0x7: {  // Fill
            size_t count = nibble_count();
            uint8_t colour = slp_get8(file, p++);
            append_fill(count, colour, MASK_OPAQUE);
            break;
        }
        case 0xA: {  // PlayerFill
            size_t count = nibble_count();
            uint8_t c = slp_get8(file, p++);
            if (count > 0) append_fill(count, player_value(c), uint8_t(c + MASK_PLAYER_BASE));
            break;
        }
        case 0xB:  // ShadowRun
            append_fill(nibble_count(), MASK_SHADOW, MASK_SHADOW);
            break;
        default:
            if ((b & 3) == 0) {  // SmallCopy
                const size_t count = b >> 2;
                append_colours(p, count);
                p += int64_t(count);
            } else if ((b & 3) == 1) {  // SmallSkip
                append_fill(size_t(b >> 2), 0, MASK_TRANSPARENT);
            }
            // Low nibble 14, and 15 with a high nibble: no operands, no pixels.
            break;
        }
    }

    append_fill(size_t(outline.right_padding), 0, MASK_TRANSPARENT);
    return n;
}

}  // namespace pixform
