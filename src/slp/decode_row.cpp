// The frame decoder: nine draw commands, their count rules, the one-byte
// commands that produce nothing, and the end-of-file rule. Two command loops
// give the same rows: one that takes a command at a time on any machine, and
// one with SSE2 that handles most commands without a branch on their kind.
#include "slp/decode_row.h"

#include <cstring>

#include "host/failure.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)

// What a command byte means to the SSE2 loop: how its count is made, which
// operand bytes follow, and how its pixel and mask bytes come about. Every
// command is handled alike with these as masks: a command's pixels are its
// colour bytes (copies) or one value (fills, skips, shadows), plus 16 times
// the player for the two player commands, whose mask bytes are their colour
// bytes plus 16; every other command has one mask value.
struct CommandForm {
    uint16_t fixed;       // count from the command byte itself
    uint8_t next_mask;    // 0xFF: the next byte adds to the count
    uint8_t value_bytes;  // 1: a colour byte follows the count
    uint8_t copy_mask;    // 0xFF: the pixels are colour bytes from the file
    uint8_t player_mask;  // 0xFF: a player command
    uint8_t value_mask;   // 0xFF: the fill's pixel is the colour byte
    uint8_t pixel_value;  // the fill's pixel otherwise
    uint8_t mask_value;   // the mask byte of every command but the player's
    uint8_t end;          // 1: EndOfRow
    uint8_t unused[6];    // sixteen bytes a form, for a cheap index
};

constexpr CommandForm form_of(uint16_t fixed, uint8_t next_mask, uint8_t value_bytes, uint8_t copy_mask,
                              uint8_t player_mask, uint8_t value_mask, uint8_t pixel_value,
                              uint8_t mask_value)
{
    return CommandForm{fixed,      next_mask,   value_bytes, copy_mask, player_mask,
                       value_mask, pixel_value, mask_value,  0,         {}};
}

constexpr CommandForm command_form(int b)
{
    const uint16_t high = uint16_t(b >> 4);
    const uint8_t next = high == 0 ? 0xFF : 0;
    switch (b & 0x0F) {
    case 0x2:  // LargeCopy
        return form_of(uint16_t(high * 256), 0xFF, 0, 0xFF, 0, 0, 0, MASK_OPAQUE);
    case 0x3:  // LargeSkip
        return form_of(uint16_t(high * 256), 0xFF, 0, 0, 0, 0, 0, MASK_TRANSPARENT);
    case 0x6:  // PlayerCopy
        return form_of(high, next, 0, 0xFF, 0xFF, 0, 0, 0);
    case 0x7:  // Fill
        return form_of(high, next, 1, 0, 0, 0xFF, 0, MASK_OPAQUE);
    case 0xA:  // PlayerFill
        return form_of(high, next, 1, 0, 0xFF, 0xFF, 0, 0);
    case 0xB:  // ShadowRun
        return form_of(high, next, 0, 0, 0, 0, MASK_SHADOW, MASK_SHADOW);
    case 0xE:
    case 0xF: {  // no pixels, or EndOfRow
        CommandForm f = form_of(0, 0, 0, 0, 0, 0, 0, 0);
        f.end = b == END_OF_ROW ? 1 : 0;
        return f;
    }
    default:
        if ((b & 3) == 0) return form_of(uint16_t(b >> 2), 0, 0, 0xFF, 0, 0, 0, MASK_OPAQUE);  // SmallCopy
        return form_of(uint16_t(b >> 2), 0, 0, 0, 0, 0, 0, MASK_TRANSPARENT);                  // SmallSkip
    }
}

struct CommandForms {
    CommandForm form[256];
    constexpr CommandForms() : form()
    {
        for (int b = 0; b < 256; ++b) form[b] = command_form(b);
    }
};

constexpr CommandForms FORMS;

// The SSE2 loop handles a command in whole pieces of 64 bytes.
constexpr size_t WIDE = 4 * PIECE;
constexpr int64_t WIDE_READ = 3 + int64_t(WIDE);  // command byte, up to two operands, the piece

// Lane j of a 64-byte window at LANES + 64 - count is 0xFF for j < count.
constexpr uint8_t LANES[2 * WIDE] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Decodes commands from `at` on while each has 64 bytes of file and of room
// ahead of it and makes at most 64 bytes; stops before any other command, and
// on EndOfRow, with `at` on it and `made` the row's bytes so far.
void wide_commands(const SlpFile& file, int player, int player_limit, uint8_t* pixels, uint8_t* masks,
                   int64_t& at, size_t& made)
{
    const uint8_t* data = file.data;
    const int64_t last = file.size - WIDE_READ;  // the last command start with a whole piece behind it
    const __m128i player_add = _mm_set1_epi8(char(16 * player));
    const __m128i base = _mm_set1_epi8(char(MASK_PLAYER_BASE));
    const __m128i limit = _mm_set1_epi8(char(player_limit));
    const __m128i zero = _mm_setzero_si128();
    int64_t p = at;
    size_t n = made;
    // 0x17, a Fill of one pixel, in every even byte: eight such Fills in a
    // row, as this program stores a colour list.
    const __m128i one_pixel_fills = _mm_set1_epi16(0x17);
    while (p <= last && n <= MAX_ROW_BYTES - WIDE) {
        const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(ahead, one_pixel_fills)) & 0x5555) == 0x5555) {
            const __m128i colours = _mm_packus_epi16(_mm_srli_epi16(ahead, 8), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + n), colours);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(masks + n), _mm_set1_epi8(char(MASK_OPAQUE)));
            n += 8;
            p += 16;
            continue;
        }
        const CommandForm f = FORMS.form[data[p]];
        if (f.end) break;
        const size_t count = size_t(f.fixed) + (data[p + 1] & f.next_mask);
        if (count > WIDE) break;
        const int64_t value_at = p + 1 + (f.next_mask & 1);
        const uint8_t value = data[value_at];
        const int64_t from = value_at + f.value_bytes;
        const __m128i copy = _mm_set1_epi8(char(f.copy_mask));
        const __m128i of_player = _mm_set1_epi8(char(f.player_mask));
        const __m128i fill = _mm_set1_epi8(char((value & f.value_mask) | f.pixel_value));
        const __m128i mask_fill = _mm_set1_epi8(char(f.mask_value));
        __m128i over = zero;  // player colour bytes beyond the limit
        auto piece = [&](size_t i) {
            const __m128i colours =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + int64_t(i)));
            const __m128i raw = _mm_or_si128(_mm_and_si128(copy, colours), _mm_andnot_si128(copy, fill));
            const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANES + WIDE - count + i));
            over = _mm_or_si128(over, _mm_and_si128(lanes, _mm_subs_epu8(raw, limit)));
            const __m128i pixel = _mm_add_epi8(raw, _mm_and_si128(of_player, player_add));
            const __m128i mask = _mm_or_si128(_mm_and_si128(of_player, _mm_add_epi8(raw, base)),
                                              _mm_andnot_si128(of_player, mask_fill));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + n + i), pixel);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(masks + n + i), mask);
        };
        // Most commands make 32 bytes or fewer: the second half only when needed.
        piece(0);
        piece(PIECE);
        if (count > 2 * PIECE) {
            piece(2 * PIECE);
            piece(3 * PIECE);
        }
        over = _mm_and_si128(over, of_player);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)) != 0xFFFF) fail("player colour beyond 255");
        n += count;
        p = from + int64_t(count & f.copy_mask);
    }
    at = p;
    made = n;
}

constexpr DecodeLoop FASTEST = DecodeLoop::SSE2;

#else

constexpr DecodeLoop FASTEST = DecodeLoop::PORTABLE;

#endif

}  // namespace

bool decode_loop_available(DecodeLoop loop) { return loop == DecodeLoop::PORTABLE || loop == FASTEST; }

size_t decode_row_with(DecodeLoop loop, const SlpFile& file, int32_t command_offset, OutlineEntry outline,
                       int32_t width, int player, uint8_t* pixels, uint8_t* mask, int64_t* stop)
{
    if (outline.right_padding < 0) {
        if (stop != nullptr) *stop = 0;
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
    const bool wide = loop == DecodeLoop::SSE2 && decode_loop_available(loop);
    (void)wide;
    while (p < file.size && file.data[p] != END_OF_ROW) {
#if defined(__SSE2__)
        if (wide) {
            wide_commands(file, player, player_limit, pixels, mask, p, n);
            if (p >= file.size || file.data[p] == END_OF_ROW) break;
        }
#endif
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

    if (stop != nullptr) *stop = p;
    append_fill(size_t(outline.right_padding), 0, MASK_TRANSPARENT);
    return n;
}

size_t decode_row(const SlpFile& file, int32_t command_offset, OutlineEntry outline, int32_t width,
                  int player, uint8_t* pixels, uint8_t* mask, int64_t* stop)
{
    return decode_row_with(FASTEST, file, command_offset, outline, width, player, pixels, mask, stop);
}

}  // namespace pixform
