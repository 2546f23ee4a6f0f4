// The outline scan and the greedy run encoder.
#include "slp/encode_row.h"

#include <cstring>

#include "host/failure.h"
#include "slp/decode_row.h"

namespace pixform {

namespace {

constexpr int32_t MAX_SKIP = 4095;  // largest count a LargeSkip holds
constexpr int32_t MAX_SMALL_SKIP = 63;
constexpr int32_t MAX_SHORT_RUN = 14;  // largest count written in the high nibble
constexpr int32_t MAX_CHUNK = 255;

constexpr uint8_t FILL = 0x07, PLAYER_FILL = 0x0A, SHADOW_RUN = 0x0B;

bool is_player(uint8_t m) { return m >= MASK_PLAYER_BASE && m <= MASK_PLAYER_BASE + 9; }

// Mask bytes of no class travel with the transparent gap around them, so
// every later pixel keeps its place.
bool is_gap(uint8_t m) { return m != MASK_OPAQUE && m != MASK_SHADOW && !is_player(m); }

// A Fill, ShadowRun or PlayerFill of n pixels; `operand` < 0 means none.
// Returns the position behind the bytes written.
inline uint8_t* emit_run(uint8_t* out, uint8_t command, int32_t n, int operand)
{
    if (n <= MAX_SHORT_RUN) {
        *out++ = uint8_t(n * 16 + command);
        if (operand >= 0) *out++ = uint8_t(operand);
        return out;
    }
    while (n > 0) {
        int32_t chunk = n > MAX_CHUNK ? MAX_CHUNK : n;
        *out++ = command;
        *out++ = uint8_t(chunk);
        if (operand >= 0) *out++ = uint8_t(operand);
        n -= chunk;
    }
    return out;
}

// A gap of at most MAX_SKIP pixels.
inline uint8_t* emit_skip(uint8_t* out, int32_t n)
{
    if (n <= MAX_SMALL_SKIP) {
        *out++ = uint8_t(n * 4 + 1);
    } else {
        *out++ = uint8_t((n / 256) * 16 + 3);
        *out++ = uint8_t(n % 256);
    }
    return out;
}

// True when the eight pixels from p are all opaque and each has another
// colour than the pixel behind it, so that each is a Fill of one pixel. Reads
// nine pixels and eight mask bytes.
inline bool eight_single_fills(const uint8_t* pixels, const uint8_t* mask)
{
    constexpr uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
    uint64_t m, here, next;
    std::memcpy(&m, mask, 8);
    std::memcpy(&here, pixels, 8);
    std::memcpy(&next, pixels + 1, 8);
    const uint64_t same = here ^ next;  // a zero byte where a pixel's colour goes on
    return m == ~uint64_t(0) && ((same - ONES) & ~same & HIGHS) == 0;
}

}  // namespace

OutlineEntry scan_outline(const uint8_t* mask, int32_t width)
{
    int32_t first = 0;
    while (first < width && mask[first] == MASK_TRANSPARENT) ++first;
    if (first == width) return OutlineEntry{EMPTY_ROW, EMPTY_ROW};
    int32_t last = width - 1;
    while (mask[last] == MASK_TRANSPARENT) --last;
    return OutlineEntry{int16_t(first), int16_t(width - 1 - last)};
}

void encode_row(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline, Bytes& out)
{
    if (outline.right_padding < 0 || outline.left_padding < 0) return;
    const int32_t end = width - outline.right_padding;  // one past the visible span
    int32_t k = outline.left_padding;
    // Room for the most a row can take: two bytes a pixel (a Fill or
    // PlayerFill of one pixel), and EndOfRow. Trimmed to what was written.
    const size_t start = out.size();
    out.resize(start + 2 * size_t(end > k ? end - k : 0) + 1);
    uint8_t* o = out.data() + start;
    while (k < end) {
        const uint8_t m = mask[k];
        if (m == MASK_OPAQUE && k + 9 <= end && mask[k + 1] == MASK_OPAQUE &&
            eight_single_fills(pixels + k, mask + k)) {
            // Colour lists, the commonest content of a sprite, eight pixels at a time.
            for (int32_t i = 0; i < 8; ++i) {
                o[2 * i] = uint8_t(16 + FILL);
                o[2 * i + 1] = pixels[k + i];
            }
            o += 16;
            k += 8;
            continue;
        }
        int32_t n = 1;
        if (m == MASK_OPAQUE) {
            while (k + n < end && mask[k + n] == MASK_OPAQUE && pixels[k + n] == pixels[k]) ++n;
            o = emit_run(o, FILL, n, pixels[k]);
        } else if (m == MASK_SHADOW) {
            while (k + n < end && mask[k + n] == MASK_SHADOW) ++n;
            o = emit_run(o, SHADOW_RUN, n, -1);
        } else if (is_player(m)) {
            while (k + n < end && mask[k + n] == m) ++n;
            o = emit_run(o, PLAYER_FILL, n, m - MASK_PLAYER_BASE);
        } else {
            while (k + n < end && is_gap(mask[k + n])) ++n;
            if (n > MAX_SKIP) {
                out.resize(start);
                fail("transparent gap too long to encode");
            }
            o = emit_skip(o, n);
        }
        k += n;
    }
    *o++ = END_OF_ROW;
    out.resize(size_t(o - out.data()));
}

}  // namespace pixform
