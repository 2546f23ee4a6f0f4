// The outline scan and the greedy run encoder, in two forms that give the
// same bytes: a portable one that looks at a byte at a time, and one that
// finds where a run ends sixteen mask and pixel bytes at a time (SSE2).
// Neither reads a byte before the row or at `width` and beyond.
#include "slp/encode_row.h"

#include <cstring>

#include "host/failure.h"
#include "slp/decode_row.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixform {

namespace {

constexpr int32_t MAX_SKIP = 4095;  // largest count a LargeSkip holds
constexpr int32_t MAX_SMALL_SKIP = 63;
constexpr int32_t MAX_SHORT_RUN = 14;  // largest count written in the high nibble
constexpr int32_t MAX_CHUNK = 255;

// Bytes the sixteen-at-a-time form may write past a row's last command: it
// writes colour lists in whole pieces of 32 command bytes.
constexpr size_t ROOM_SLACK = 32;

constexpr uint8_t FILL = 0x07, PLAYER_FILL = 0x0A, SHADOW_RUN = 0x0B;
constexpr uint8_t ONE_PIXEL_FILL = 16 + FILL;

const char* const GAP_TOO_LONG = "transparent gap too long to encode";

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
    if (n > MAX_SKIP) fail(GAP_TOO_LONG);
    if (n <= MAX_SMALL_SKIP) {
        *out++ = uint8_t(n * 4 + 1);
    } else {
        *out++ = uint8_t((n / 256) * 16 + 3);
        *out++ = uint8_t(n % 256);
    }
    return out;
}

// ---- one byte at a time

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

OutlineEntry scan_outline_portable(const uint8_t* mask, int32_t width)
{
    int32_t first = 0;
    while (first < width && mask[first] == MASK_TRANSPARENT) ++first;
    if (first == width) return OutlineEntry{EMPTY_ROW, EMPTY_ROW};
    int32_t last = width - 1;
    while (mask[last] == MASK_TRANSPARENT) --last;
    return OutlineEntry{int16_t(first), int16_t(width - 1 - last)};
}

// The visible span [k, end) of a row; adds its mask bytes of no class to
// `unclassed`.
uint8_t* encode_span_portable(const uint8_t* pixels, const uint8_t* mask, int32_t k, int32_t end, uint8_t* o,
                              int64_t& unclassed)
{
    while (k < end) {
        const uint8_t m = mask[k];
        if (m == MASK_OPAQUE && k + 9 <= end && mask[k + 1] == MASK_OPAQUE &&
            eight_single_fills(pixels + k, mask + k)) {
            // Colour lists, the commonest content of a sprite, eight pixels at a time.
            for (int32_t i = 0; i < 8; ++i) {
                o[2 * i] = ONE_PIXEL_FILL;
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
            for (int32_t i = 0; i < n; ++i) unclassed += mask[k + i] != MASK_TRANSPARENT;
            o = emit_skip(o, n);
        }
        k += n;
    }
    return o;
}

// ---- sixteen bytes at a time

#if defined(__SSE2__)

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i splat(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
inline unsigned lane_bits(__m128i v) { return unsigned(_mm_movemask_epi8(v)); }

// The number of set bits of a lane mask, without the library call that the
// x86-64 baseline (no POPCNT instruction) makes of __builtin_popcount.
inline int bits_set(unsigned bits)
{
    bits = bits - ((bits >> 1) & 0x5555u);
    bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
    bits = (bits + (bits >> 4)) & 0x0F0Fu;
    return int((bits + (bits >> 8)) & 0x1Fu);
}

// The number of set lanes before the first clear one, 16 when all are set.
inline int32_t leading_set(unsigned bits) { return int32_t(__builtin_ctz(~bits)); }

// Lanes whose mask byte has no class of its own: not opaque, not shadow,
// not player colour 16 to 25.
inline __m128i gap_lanes(__m128i m)
{
    const __m128i shifted = _mm_sub_epi8(m, splat(MASK_PLAYER_BASE));
    const __m128i player = _mm_cmpeq_epi8(_mm_min_epu8(shifted, splat(9)), shifted);
    const __m128i classed = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(m, splat(MASK_OPAQUE)), _mm_cmpeq_epi8(m, splat(MASK_SHADOW))), player);
    return _mm_xor_si128(classed, _mm_set1_epi8(-1));
}

OutlineEntry scan_outline_sse2(const uint8_t* mask, int32_t width)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t first = 0;
    for (;;) {
        if (first + 16 > width) {
            while (first < width && mask[first] == MASK_TRANSPARENT) ++first;
            break;
        }
        const int32_t n = leading_set(lane_bits(_mm_cmpeq_epi8(load16(mask + first), zero)));
        first += n;
        if (n < 16) break;
    }
    if (first >= width) return OutlineEntry{EMPTY_ROW, EMPTY_ROW};
    int32_t last = width - 1;  // mask[first] is visible, so the search stops there at the latest
    while (last - 15 > first) {
        const unsigned visible = ~lane_bits(_mm_cmpeq_epi8(load16(mask + last - 15), zero)) & 0xFFFFu;
        if (visible != 0) {
            last = last - 15 + (31 - int32_t(__builtin_clz(visible)));
            return OutlineEntry{int16_t(first), int16_t(width - 1 - last)};
        }
        last -= 16;
    }
    while (mask[last] == MASK_TRANSPARENT) --last;
    return OutlineEntry{int16_t(first), int16_t(width - 1 - last)};
}

// How a run of one mask class is written, by the class's mask byte: the
// short form (the count in the command byte) and the long form (the count in
// a byte of its own, for skips its high bits in the command byte), and the
// operand byte that follows either.
struct RunForm {
    uint8_t command;        // the short form's low bits
    uint8_t shift;          // the short form holds the count shifted left by this
    uint8_t long_command;   // the long form's low bits
    uint8_t operand;        // 1 when an operand byte follows
    uint8_t short_most;     // largest count of the short form
    uint8_t pixel_operand;  // 0xFF: the operand is the pixel's colour; 0: the player shade
    uint16_t long_most;     // largest count of one long command
};

struct RunForms {
    RunForm by_mask[256];
};

constexpr RunForms make_run_forms()
{
    RunForms forms{};
    for (int m = 0; m < 256; ++m) forms.by_mask[m] = RunForm{1, 2, 3, 0, MAX_SMALL_SKIP, 0, MAX_SKIP};
    for (int m = MASK_PLAYER_BASE; m <= MASK_PLAYER_BASE + 9; ++m)
        forms.by_mask[m] = RunForm{PLAYER_FILL, 4, PLAYER_FILL, 1, MAX_SHORT_RUN, 0, MAX_CHUNK};
    forms.by_mask[MASK_SHADOW] = RunForm{SHADOW_RUN, 4, SHADOW_RUN, 0, MAX_SHORT_RUN, 0, MAX_CHUNK};
    forms.by_mask[MASK_OPAQUE] = RunForm{FILL, 4, FILL, 1, MAX_SHORT_RUN, 0xFF, MAX_CHUNK};
    return forms;
}

constexpr RunForms RUN_FORMS = make_run_forms();

// The run of n pixels from the pixel `colour` with mask byte m. A count that
// fits one command is written without a branch: three bytes go out, chosen
// by masks rather than by jumps, and the pointer moves by as many as the
// command holds.
inline uint8_t* emit_any_run(uint8_t* o, uint8_t m, uint8_t colour, int32_t n)
{
    const RunForm f = RUN_FORMS.by_mask[m];
    const uint32_t operand =
        (colour & f.pixel_operand) | (uint32_t(m - MASK_PLAYER_BASE) & ~uint32_t(f.pixel_operand));
    if (n > f.long_most) {
        if (f.shift == 2) fail(GAP_TOO_LONG);
        return emit_run(o, f.command, n, f.operand ? int(operand & 0xFF) : -1);
    }
    const uint32_t is_long = uint32_t(int32_t(f.short_most) - n) >> 31;  // 1 when n > short_most
    const uint32_t pick_long = 0u - is_long;
    const uint32_t short_first = (uint32_t(n) << f.shift) | f.command;
    const uint32_t long_first = (uint32_t(n >> 8) << 4) | f.long_command;
    o[0] = uint8_t(short_first ^ ((short_first ^ long_first) & pick_long));
    o[1] = uint8_t(operand ^ ((operand ^ uint32_t(n)) & pick_long));
    o[2] = uint8_t(operand);
    return o + 1 + f.operand + is_long;
}

// The run being gathered across blocks of sixteen positions: where it
// began, its mask byte and colour, and whether the next block's first
// position begins a run.
struct OpenRun {
    int32_t start;
    uint8_t mask;
    uint8_t colour;
    bool next_starts;
};

// The command of the run that ends at each lane of a block, for runs that
// began at a lane of the block, as one 32-bit word a lane: its first three
// bytes and, in the top byte, how many of them the command takes. Such a run
// is 1 to 16 pixels long: a SmallSkip, the one-byte form, or for 15 and 16
// pixels the form with a count byte.
inline void block_commands(__m128i is_start, __m128i opaque, __m128i shadow, __m128i player, __m128i shade,
                           __m128i pixels, uint32_t words[16])
{
    // Lane i holds i + 1 where a run starts; carried right, each lane holds
    // 1 + the lane where its run began.
    const __m128i index = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    __m128i began = _mm_and_si128(is_start, index);
    began = _mm_max_epu8(began, _mm_slli_si128(began, 1));
    began = _mm_max_epu8(began, _mm_slli_si128(began, 2));
    began = _mm_max_epu8(began, _mm_slli_si128(began, 4));
    began = _mm_max_epu8(began, _mm_slli_si128(began, 8));
    const __m128i n = _mm_sub_epi8(_mm_add_epi8(index, splat(1)), began);  // the run's length

    const __m128i counted = _mm_or_si128(_mm_or_si128(opaque, shadow), player);  // not a skip
    const __m128i with_operand = _mm_or_si128(opaque, player);
    const __m128i low = _mm_or_si128(
        _mm_and_si128(opaque, splat(FILL)),
        _mm_or_si128(_mm_and_si128(shadow, splat(SHADOW_RUN)), _mm_and_si128(player, splat(PLAYER_FILL))));
    const __m128i is_long = _mm_and_si128(counted, _mm_cmpgt_epi8(n, splat(MAX_SHORT_RUN)));
    const __m128i n2 = _mm_add_epi8(n, n);
    const __m128i n4 = _mm_add_epi8(n2, n2);
    const __m128i n8 = _mm_add_epi8(n4, n4);
    const __m128i n16 = _mm_add_epi8(n8, n8);
    // n x 16 + the class's low bits; a skip n x 4 + 1.
    const __m128i short_first = _mm_or_si128(_mm_and_si128(counted, _mm_or_si128(n16, low)),
                                             _mm_andnot_si128(counted, _mm_or_si128(n4, splat(1))));
    const __m128i operand = _mm_or_si128(_mm_and_si128(opaque, pixels), _mm_and_si128(player, shade));
    const __m128i first = _mm_or_si128(_mm_and_si128(is_long, low), _mm_andnot_si128(is_long, short_first));
    const __m128i second = _mm_or_si128(_mm_and_si128(is_long, n), _mm_andnot_si128(is_long, operand));
    // 1, plus 1 with an operand, plus 1 for the count byte of the long form.
    const __m128i size = _mm_sub_epi8(_mm_sub_epi8(splat(1), with_operand), is_long);
    const __m128i low_pairs = _mm_unpacklo_epi8(first, second), high_pairs = _mm_unpackhi_epi8(first, second);
    const __m128i low_rest = _mm_unpacklo_epi8(operand, size), high_rest = _mm_unpackhi_epi8(operand, size);
    __m128i* out = reinterpret_cast<__m128i*>(words);
    _mm_store_si128(out + 0, _mm_unpacklo_epi16(low_pairs, low_rest));
    _mm_store_si128(out + 1, _mm_unpackhi_epi16(low_pairs, low_rest));
    _mm_store_si128(out + 2, _mm_unpacklo_epi16(high_pairs, high_rest));
    _mm_store_si128(out + 3, _mm_unpackhi_epi16(high_pairs, high_rest));
}

// Blocks of sixteen positions j to j + 15: in each, the positions that end
// their run (the next one does not continue it with the same class, for
// opaque pixels also the same colour, for player colour the same shade; gaps
// of any mask bytes of no class run together), then the commands of the runs
// that end there, made for all lanes at once and written one run at a time.
// Colour lists (one-pixel Fills side by side) are written sixteen pixels at
// a time. A block reads positions j to j + 31; the last positions of a row
// are copied in front of transparent bytes for that.
uint8_t* encode_span_sse2(const uint8_t* pixels, const uint8_t* mask, int32_t k, int32_t end, int32_t width,
                          uint8_t* o, int64_t& unclassed)
{
    if (k >= end) return o;
    const __m128i zero = _mm_setzero_si128();
    const __m128i fills = splat(ONE_PIXEL_FILL);
    const __m128i first_lane = _mm_cvtsi32_si128(0xFF);
    OpenRun run{k, mask[k], pixels[k], true};
    uint8_t tail_pixels[64] = {}, tail_mask[64] = {};
    const uint8_t* p_row = pixels;
    const uint8_t* m_row = mask;
    int32_t offset = 0;  // position j of p_row and m_row is position j + offset of the row
    int32_t room = width;
    int64_t counted_lanes = 0;
    for (int32_t j = k; j < end; j += 16) {
        if (j + 32 > room) {
            const size_t rest = size_t(room - j);
            std::memcpy(tail_pixels, p_row + j, rest);
            std::memcpy(tail_mask, m_row + j, rest);
            p_row = tail_pixels;
            m_row = tail_mask;
            offset += j;
            end -= j;
            room = int32_t(sizeof tail_mask);
            j = 0;
        }
        const __m128i m = load16(m_row + j), m_next = load16(m_row + j + 1);
        const __m128i p = load16(p_row + j);
        const __m128i opaque = _mm_cmpeq_epi8(m, splat(MASK_OPAQUE));
        const __m128i shadow = _mm_cmpeq_epi8(m, splat(MASK_SHADOW));
        const __m128i shade = _mm_sub_epi8(m, splat(MASK_PLAYER_BASE));
        const __m128i player = _mm_cmpeq_epi8(_mm_min_epu8(shade, splat(9)), shade);
        const __m128i gap =
            _mm_xor_si128(_mm_or_si128(_mm_or_si128(opaque, shadow), player), _mm_set1_epi8(-1));
        // Each position's run key: its mask byte, 0 for a gap of any bytes.
        // The next position goes on with the run when its key is the same
        // and, for an opaque pixel, its colour too.
        const __m128i same_key =
            _mm_cmpeq_epi8(_mm_andnot_si128(gap, m), _mm_andnot_si128(gap_lanes(m_next), m_next));
        const __m128i same_colour = _mm_cmpeq_epi8(p, load16(p_row + j + 1));
        const __m128i goes_on =
            _mm_and_si128(same_key, _mm_or_si128(_mm_xor_si128(opaque, _mm_set1_epi8(-1)), same_colour));
        unsigned ends = ~lane_bits(goes_on) & 0xFFFFu;
        unsigned no_class = lane_bits(_mm_andnot_si128(_mm_cmpeq_epi8(m, zero), gap));
        const int32_t inside = end - j;  // positions of the block before `end`
        if (inside <= 16) {              // the block holds the span's end
            const unsigned in_span = (1u << inside) - 1;
            ends = (ends & in_span) | (1u << (inside - 1));  // the span's last position ends its run
            no_class &= in_span;
        }
        if (no_class != 0) counted_lanes += bits_set(no_class);  // rare in real art
        const unsigned starts = ((ends << 1) | unsigned(run.next_starts)) & 0xFFFFu;
        run.next_starts = (ends >> 15) != 0;
        if (ends != 0 && (starts & ((2u << __builtin_ctz(ends)) - 1)) == 0) {
            // The run that began in an earlier block ends here: of any
            // length, so written by the general form.
            o = emit_any_run(o, run.mask, run.colour,
                             offset + j + int32_t(__builtin_ctz(ends)) + 1 - run.start);
            ends &= ends - 1;
        }
        // Lanes that are a Fill of one pixel: each begins and ends its run.
        const unsigned singles = starts & ends & lane_bits(opaque);
        // Sixteen one-pixel Fills from `lane` on, of which `count` are taken.
        auto colour_list = [&](int32_t lane, int32_t count) {
            const __m128i colours = load16(p_row + j + lane);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(fills, colours));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi8(fills, colours));
            o += 2 * count;
        };
        if (ends != 0 && ends == singles) {
            // Every run left is a one-pixel Fill: they lie side by side up
            // to the last that ends here.
            const int32_t lane = int32_t(__builtin_ctz(ends));
            colour_list(lane, 32 - int32_t(__builtin_clz(ends)) - lane);
            ends = 0;
        }
        if (ends != 0) {
            // A lane begins a run where the lane before it ends one.
            const __m128i is_start =
                _mm_or_si128(_mm_slli_si128(_mm_xor_si128(goes_on, _mm_set1_epi8(-1)), 1),
                             (starts & 1) != 0 ? first_lane : zero);
            alignas(16) uint32_t words[16];
            block_commands(is_start, opaque, shadow, player, shade, p, words);
            if ((singles & (singles >> 1) & (singles >> 2)) == 0) {
                do {
                    const uint32_t word = words[__builtin_ctz(ends)];
                    std::memcpy(o, &word, 4);
                    o += word >> 24;
                    ends &= ends - 1;
                } while (ends != 0);
            } else {
                // Some colour list of three or more: each list at once.
                do {
                    const int32_t lane = int32_t(__builtin_ctz(ends));
                    if (((singles >> lane) & 3) == 3) {
                        const int32_t count = int32_t(__builtin_ctz(~(singles >> lane)));
                        colour_list(lane, count);
                        ends &= ~((2u << (lane + count - 1)) - 1);
                    } else {
                        const uint32_t word = words[lane];
                        std::memcpy(o, &word, 4);
                        o += word >> 24;
                        ends &= ends - 1;
                    }
                } while (ends != 0);
            }
        }
        if (starts != 0) {  // the last run begun in the block stays open
            const int32_t last = j + 31 - int32_t(__builtin_clz(starts));
            run.start = offset + last;
            run.mask = m_row[last];
            run.colour = p_row[last];
        }
    }
    unclassed += counted_lanes;
    return o;
}

constexpr RunSearch FASTEST = RunSearch::SSE2;

#else

constexpr RunSearch FASTEST = RunSearch::PORTABLE;

#endif

bool use_sse2(RunSearch search) { return search == RunSearch::SSE2 && run_search_available(search); }

}  // namespace

bool run_search_available(RunSearch search) { return search == RunSearch::PORTABLE || FASTEST == search; }

OutlineEntry scan_outline_with(RunSearch search, const uint8_t* mask, int32_t width)
{
#if defined(__SSE2__)
    if (use_sse2(search)) return scan_outline_sse2(mask, width);
#endif
    (void)search;
    return scan_outline_portable(mask, width);
}

uint8_t* encode_row_with(RunSearch search, const uint8_t* pixels, const uint8_t* mask, int32_t width,
                         OutlineEntry outline, uint8_t* out, int64_t& unclassed)
{
    if (outline.right_padding < 0 || outline.left_padding < 0) return out;
    const int32_t end = width - outline.right_padding;  // one past the visible span
    const int32_t k = outline.left_padding;
    uint8_t* o;
#if defined(__SSE2__)
    if (use_sse2(search))
        o = encode_span_sse2(pixels, mask, k, end, width, out, unclassed);
    else
#endif
        o = encode_span_portable(pixels, mask, k, end, out, unclassed);
    (void)search;
    *o++ = END_OF_ROW;
    return o;
}

size_t encoded_row_room(int32_t width, OutlineEntry outline)
{
    if (outline.right_padding < 0 || outline.left_padding < 0) return 0;  // an empty row writes nothing
    // Two bytes a pixel at most (a Fill or PlayerFill of one pixel), and EndOfRow.
    const int64_t span = int64_t(width) - outline.left_padding - outline.right_padding;
    return 2 * size_t(span > 0 ? span : 0) + 1 + ROOM_SLACK;
}

OutlineEntry scan_outline(const uint8_t* mask, int32_t width)
{
    return scan_outline_with(FASTEST, mask, width);
}

uint8_t* encode_row_at(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline,
                       uint8_t* out, int64_t& unclassed)
{
    return encode_row_with(FASTEST, pixels, mask, width, outline, out, unclassed);
}

void encode_row(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline, Bytes& out)
{
    if (outline.right_padding < 0 || outline.left_padding < 0) return;
    // Trimmed to the commands written, or back to what it held when the
    // row fails.
    struct Trim {
        Bytes& bytes;
        size_t keep;
        ~Trim() { bytes.resize(keep); }
    } trim{out, out.size()};
    out.resize(trim.keep + encoded_row_room(width, outline));
    int64_t unclassed = 0;
    const uint8_t* end = encode_row_at(pixels, mask, width, outline, out.data() + trim.keep, unclassed);
    trim.keep = size_t(end - out.data());
}

}  // namespace pixform
