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

int64_t unclassed_pixels_portable(const uint8_t* mask, int32_t width)
{
    int64_t count = 0;
    for (int32_t k = 0; k < width; ++k) count += mask[k] != MASK_TRANSPARENT && is_gap(mask[k]);
    return count;
}

// The visible span [k, end) of a row.
uint8_t* encode_span_portable(const uint8_t* pixels, const uint8_t* mask, int32_t k, int32_t end, uint8_t* o)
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

int64_t unclassed_pixels_sse2(const uint8_t* mask, int32_t width)
{
    if (width < 16) return unclassed_pixels_portable(mask, width);
    const __m128i zero = _mm_setzero_si128();
    auto unclassed = [&](__m128i m) { return _mm_andnot_si128(_mm_cmpeq_epi8(m, zero), gap_lanes(m)); };
    // Each lane counts up to 255 of its positions (as 0 - count), then the
    // lanes are summed.
    auto sum = [&](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, lanes), zero);
        return int64_t(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    int64_t count = 0;
    __m128i lanes = zero;
    int32_t k = 0;
    for (int steps = 0; k + 16 <= width; k += 16) {
        lanes = _mm_add_epi8(lanes, unclassed(load16(mask + k)));
        if (++steps == 255) {
            count += sum(lanes);
            lanes = zero;
            steps = 0;
        }
    }
    count += sum(lanes);
    if (k == width) return count;
    // The last positions: the row's last sixteen bytes, of which only the
    // lanes not counted yet.
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i fresh = _mm_cmpgt_epi8(index, _mm_set1_epi8(char(15 - (width - k))));
    return count + sum(_mm_and_si128(fresh, unclassed(load16(mask + width - 16))));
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

// Lanes whose position continues the run of the position before it: the
// same class (for opaque pixels also the same colour, for player colour the
// same shade), gaps of any mask bytes of no class together. Lane i compares
// position k + i + 1 with k + i.
inline unsigned continuing(const uint8_t* pixels, const uint8_t* mask, int32_t k, __m128i& opaque_here)
{
    const __m128i m = load16(mask + k), m_next = load16(mask + k + 1);
    opaque_here = _mm_cmpeq_epi8(m, splat(MASK_OPAQUE));
    const __m128i same = _mm_cmpeq_epi8(m, m_next);
    const __m128i same_colour = _mm_cmpeq_epi8(load16(pixels + k), load16(pixels + k + 1));
    const __m128i classed_run =
        _mm_and_si128(same, _mm_or_si128(_mm_andnot_si128(opaque_here, same), same_colour));
    return lane_bits(_mm_or_si128(classed_run, _mm_and_si128(gap_lanes(m), gap_lanes(m_next))));
}

// The run being gathered: where it began, its mask byte and its colour.
struct OpenRun {
    int32_t start;
    uint8_t mask;
    uint8_t colour;
};

// A step at j reads the bytes j to j + 16, and a colour list from any
// position up to j + 15 loads sixteen pixels from there: the steps need this
// many bytes from j inside the row.
constexpr int32_t WIDE_MARGIN = 32;

// Runs begun in one step of sixteen positions from which on a byte at a
// time is the faster search (short runs of every class in turn).
constexpr int DENSE_RUNS = 8;

// Steps sixteen positions at a time from j while WIDE_MARGIN bytes from j
// lie inside `width`: each step marks the positions j + 1 to j + 16 that
// begin a run, independently of the runs before, and writes every run that
// ends there. Returns the j it stopped at.
inline int32_t encode_steps(const uint8_t* pixels, const uint8_t* mask, int32_t j, int32_t end, int32_t width,
                            OpenRun& open_run, uint8_t*& out)
{
    const __m128i fills = splat(ONE_PIXEL_FILL);
    OpenRun run = open_run;
    uint8_t* o = out;
    while (j < end && j + WIDE_MARGIN <= width) {
        __m128i opaque;
        unsigned starts = ~continuing(pixels, mask, j, opaque) & 0xFFFFu;  // bit i: position j + 1 + i
        const int32_t inside = end - j - 1;                                // bits of positions before `end`
        if (inside < 16) {
            starts = (starts & ((1u << inside) - 1)) | (1u << inside);  // `end` closes the last run
        } else if (starts == 0xFFFFu && (lane_bits(opaque) & 0xFFFEu) == 0xFFFEu) {
            // Positions j + 1 to j + 15 are Fills of one pixel each (a colour
            // list): written at once, and j + 16 begins the next run. Inside a
            // long list the open run is such a Fill at j too.
            const bool open_single = run.start == j && run.mask == MASK_OPAQUE;
            if (!open_single) o = emit_any_run(o, run.mask, run.colour, j + 1 - run.start);
            const __m128i p = load16(pixels + (open_single ? j : j + 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(fills, p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi8(fills, p));
            o += open_single ? 32 : 30;
            run = OpenRun{j + 16, mask[j + 16], pixels[j + 16]};
            j += 16;
            continue;
        }
        // A run beginning at lane i is a Fill of one pixel when it is opaque
        // and lane i + 1 begins a run too.
        const unsigned singles = starts & (starts >> 1) & (lane_bits(opaque) >> 1);
        if (bits_set(starts & ~singles) >= DENSE_RUNS) {
            // Runs of a pixel or two in every class: a byte at a time is
            // faster for such a row, so it takes the rest of it. A mark
            // begins a run, so the open run ends at the first one.
            const int32_t first = j + 1 + int32_t(__builtin_ctz(starts));
            o = emit_any_run(o, run.mask, run.colour, first - run.start);
            o = encode_span_portable(pixels, mask, first, end, o);
            run = OpenRun{end, 0, 0};
            j = end;
            break;
        }
        while (starts != 0) {
            const int32_t i = int32_t(__builtin_ctz(starts));
            const int32_t t = j + 1 + i;
            o = emit_any_run(o, run.mask, run.colour, t - run.start);
            if ((singles >> i) & 1) {
                const int32_t count = leading_set(singles >> i);
                const __m128i p = load16(pixels + t);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(fills, p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi8(fills, p));
                o += 2 * count;
                // Lane i + count begins the next run, which stays open.
                starts &= ~((2u << (i + count)) - 1);
                run = OpenRun{t + count, mask[t + count], pixels[t + count]};
                if (t + count >= end) break;
                continue;
            }
            starts &= starts - 1;
            run = OpenRun{t, mask[t], pixels[t]};
        }
        j += 16;
    }
    open_run = run;
    out = o;
    return j;
}

uint8_t* encode_span_sse2(const uint8_t* pixels, const uint8_t* mask, int32_t k, int32_t end, int32_t width,
                          uint8_t* o)
{
    if (k >= end) return o;
    OpenRun run{k, mask[k], pixels[k]};
    const int32_t j = encode_steps(pixels, mask, k, end, width, run, o);
    if (j >= end) return o;
    // The last positions, fewer than WIDE_MARGIN before the row ends: copied
    // in front of transparent bytes, so that the same loads stay inside.
    uint8_t tail_pixels[2 * WIDE_MARGIN] = {}, tail_mask[2 * WIDE_MARGIN] = {};
    const size_t rest = size_t(width - j);
    std::memcpy(tail_pixels, pixels + j, rest);
    std::memcpy(tail_mask, mask + j, rest);
    run.start -= j;
    encode_steps(tail_pixels, tail_mask, 0, end - j, 2 * WIDE_MARGIN, run, o);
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

int64_t unclassed_pixels_with(RunSearch search, const uint8_t* mask, int32_t width)
{
#if defined(__SSE2__)
    if (use_sse2(search)) return unclassed_pixels_sse2(mask, width);
#endif
    (void)search;
    return unclassed_pixels_portable(mask, width);
}

uint8_t* encode_row_with(RunSearch search, const uint8_t* pixels, const uint8_t* mask, int32_t width,
                         OutlineEntry outline, uint8_t* out)
{
    if (outline.right_padding < 0 || outline.left_padding < 0) return out;
    const int32_t end = width - outline.right_padding;  // one past the visible span
    const int32_t k = outline.left_padding;
    uint8_t* o;
#if defined(__SSE2__)
    if (use_sse2(search))
        o = encode_span_sse2(pixels, mask, k, end, width, out);
    else
#endif
        o = encode_span_portable(pixels, mask, k, end, out);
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

int64_t unclassed_pixels(const uint8_t* mask, int32_t width)
{
    return unclassed_pixels_with(FASTEST, mask, width);
}

uint8_t* encode_row_at(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline,
                       uint8_t* out)
{
    return encode_row_with(FASTEST, pixels, mask, width, outline, out);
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
    const uint8_t* end = encode_row_at(pixels, mask, width, outline, out.data() + trim.keep);
    trim.keep = size_t(end - out.data());
}

}  // namespace pixform
