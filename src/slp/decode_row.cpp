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

// Where a row's decoding stands: the offset of its next command, the bytes
// made so far, and its room.
struct Lane {
    int64_t at;
    size_t made;
    uint8_t* pixels;
    uint8_t* mask;
};

void portable_command(const SlpFile& file, int player, int player_limit, Lane& lane);

#if defined(__SSE2__)

// What a command byte means to the SSE2 loop: how its count is made, which
// operand bytes follow, and how its pixel and mask bytes come about. Every
// command is handled alike with these as masks: a command's pixels are its
// colour bytes (copies) or one value (fills, skips, shadows), plus 16 times
// the player for the two player commands, whose mask bytes are their colour
// bytes plus 16; every other command has one mask value. The masks are held
// as whole vectors, so that the loop loads them rather than builds them.
struct alignas(16) CommandForm {
    uint8_t copy[16];       // 0xFF: the pixels are colour bytes from the file
    uint8_t player[16];     // 0xFF: a player command
    uint8_t mask_fill[16];  // the mask byte of every command but the player's (0 for those)
    uint16_t fixed;         // count from the command byte itself
    uint8_t next_mask;      // 0xFF: the next byte adds to the count
    uint8_t value_at;       // the colour byte's offset from the command byte, where it has one
    uint8_t colours_at;     // the offset of a copy's colour bytes, or of the next command
    uint8_t copy_mask;      // 0xFF: the colour bytes are the command's, the next command behind them
    uint8_t value_mask;     // 0xFF: the fill's pixel is the colour byte
    uint8_t pixel_value;    // the fill's pixel otherwise
    uint8_t end;            // 1: EndOfRow
};

constexpr CommandForm form_of(uint16_t fixed, uint8_t next_mask, uint8_t value_bytes, uint8_t copy_mask,
                              uint8_t player_mask, uint8_t value_mask, uint8_t pixel_value,
                              uint8_t mask_value)
{
    CommandForm f{};
    for (int i = 0; i < 16; ++i) {
        f.copy[i] = copy_mask;
        f.player[i] = player_mask;
        f.mask_fill[i] = player_mask != 0 ? 0 : mask_value;
    }
    f.fixed = fixed;
    f.next_mask = next_mask;
    f.value_at = uint8_t(1 + (next_mask & 1));
    f.colours_at = uint8_t(f.value_at + value_bytes);
    f.copy_mask = copy_mask;
    f.value_mask = value_mask;
    f.pixel_value = pixel_value;
    return f;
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

// Each byte value in all sixteen bytes of a vector: a fill's pixels.
struct alignas(16) Broadcasts {
    uint8_t value[256][16];
    constexpr Broadcasts() : value()
    {
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 16; ++i) value[v][i] = uint8_t(v);
    }
};

constexpr Broadcasts BROADCAST;

// The SSE2 loop handles a command in whole pieces of 64 bytes.
constexpr size_t WIDE = 4 * PIECE;
constexpr int64_t WIDE_READ = 3 + int64_t(WIDE);  // command byte, up to two operands, the piece

// Lane j of a 64-byte window at LANES + 64 - count is 0xFF for j < count.
constexpr uint8_t LANES[2 * WIDE] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr uint8_t ONE_PIXEL_FILL = 0x17;

inline __m128i load16(const uint8_t* bytes)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}
inline __m128i loadu16(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
inline void storeu16(uint8_t* bytes, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), v); }

// What the SSE2 loop holds for a whole row, or two.
struct WideKit {
    const uint8_t* data;
    int64_t last;  // the last command start with a whole piece behind it
    __m128i player_add, base, limit, zero, all;
};

WideKit wide_kit(const SlpFile& file, int player, int player_limit)
{
    const __m128i zero = _mm_setzero_si128();
    return WideKit{file.data,
                   file.size - WIDE_READ,
                   _mm_set1_epi8(char(16 * player)),
                   _mm_set1_epi8(char(MASK_PLAYER_BASE)),
                   _mm_set1_epi8(char(player_limit)),
                   zero,
                   _mm_cmpeq_epi8(zero, zero)};
}

// A command of more than 64 bytes, in pieces of 16: taken if it is none of
// the player's (whose colours would need the limit's check), its bytes fit
// the room, and a copy's colours lie in the file with a piece's room behind
// them; otherwise false, with the lane as it was.
inline bool long_command(const WideKit& k, const CommandForm& f, size_t count, uint8_t value,
                         const uint8_t* colours, Lane& lane)
{
    const size_t n = lane.made;
    if (f.player[0] != 0 || count > MAX_ROW_BYTES - WIDE - n) return false;
    const int64_t next = (colours - k.data) + (f.copy_mask != 0 ? int64_t(count) : 0);
    if (f.copy_mask != 0 && next + int64_t(PIECE) > k.last + WIDE_READ) return false;
    const __m128i mask = load16(f.mask_fill);
    if (f.copy_mask != 0) {
        for (size_t i = 0; i < count; i += PIECE) {
            storeu16(lane.pixels + n + i, loadu16(colours + i));
            storeu16(lane.mask + n + i, mask);
        }
    } else {
        const __m128i fill = load16(BROADCAST.value[value]);
        for (size_t i = 0; i < count; i += PIECE) {
            storeu16(lane.pixels + n + i, fill);
            storeu16(lane.mask + n + i, mask);
        }
    }
    lane.made = n + count;
    lane.at = next;
    return true;
}

// Decodes the command at the lane's offset if it has 64 bytes of file and of
// room ahead of it, makes at most 64 bytes and, for the player's two, has
// colours that fit: true then. Otherwise false, with the lane as it was, for
// the one-at-a-time loop to take the command (EndOfRow among them). Inlined
// into loops that hold the lane in registers.
__attribute__((always_inline)) inline bool wide_command(const WideKit& k, Lane& lane)
{
    const uint8_t* const data = k.data;
    const int64_t p = lane.at;
    const size_t n = lane.made;
    if (p > k.last || n > MAX_ROW_BYTES - WIDE) return false;
    const uint8_t b = data[p];
    if (b == ONE_PIXEL_FILL) {
        // Eight Fills of one pixel in a row, as this program stores a
        // colour list: their colour bytes are every other byte.
        const __m128i ahead = loadu16(data + p);
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(ahead, _mm_set1_epi16(ONE_PIXEL_FILL))) & 0x5555) == 0x5555) {
            const __m128i colours = _mm_packus_epi16(_mm_srli_epi16(ahead, 8), k.zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lane.pixels + n), colours);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lane.mask + n), k.all);
            lane.made = n + 8;
            lane.at = p + 16;
            return true;
        }
    }
    const CommandForm& f = FORMS.form[b];
    if (f.end) return false;
    const size_t count = size_t(f.fixed) + (data[p + 1] & f.next_mask);
    const uint8_t value = uint8_t((data[p + f.value_at] & f.value_mask) | f.pixel_value);
    const uint8_t* const colours = data + p + f.colours_at;
    if (count > WIDE) return long_command(k, f, count, value, colours, lane);
    const __m128i copy = load16(f.copy);
    const __m128i of_player = load16(f.player);
    const __m128i mask_fill = load16(f.mask_fill);
    const __m128i fill = load16(BROADCAST.value[value]);  // 0 for copies
    const __m128i add = _mm_and_si128(of_player, k.player_add);
    // The player's colour bytes over the limit; none for other commands.
    const __m128i over_limit = _mm_or_si128(k.limit, _mm_andnot_si128(of_player, k.all));
    __m128i over = k.zero;
    uint8_t* const pixels = lane.pixels + n;
    uint8_t* const masks = lane.mask + n;
    auto piece = [&](size_t i) {
        const __m128i raw = _mm_or_si128(_mm_and_si128(copy, loadu16(colours + i)), fill);
        const __m128i lanes = loadu16(LANES + WIDE - count + i);
        over = _mm_or_si128(over, _mm_and_si128(lanes, _mm_subs_epu8(raw, over_limit)));
        storeu16(pixels + i, _mm_add_epi8(raw, add));
        storeu16(masks + i, _mm_or_si128(_mm_and_si128(of_player, _mm_add_epi8(raw, k.base)), mask_fill));
    };
    // Most commands make 16 bytes or fewer: the rest only when needed.
    piece(0);
    if (count > PIECE) {
        piece(PIECE);
        if (count > 2 * PIECE) {
            piece(2 * PIECE);
            piece(3 * PIECE);
        }
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, k.zero)) != 0xFFFF) return false;
    lane.made = n + count;
    lane.at = (colours - data) + int64_t(count & f.copy_mask);
    return true;
}

// Decodes commands from the lane's offset on as long as wide_command takes
// them.
void wide_commands(const SlpFile& file, int player, int player_limit, Lane& lane)
{
    const WideKit k = wide_kit(file, player, player_limit);
    Lane held = lane;
    while (wide_command(k, held)) {
    }
    lane = held;
}

// Two rows' commands in turn, while wide_command takes them. Each command
// waits on the one before it in its row; the other row's fills the wait.
// The first row's commands that wide_command does not take are taken one at
// a time, and may fail; the loop ends at the second's first such command, or
// at the first's EndOfRow.
// `both` is the bytes that both rows may read, `first_file` the first row's
// own, which may go further.
void wide_pair(const SlpFile& both, const SlpFile& first_file, int player, int player_limit, Lane& first,
               Lane& second)
{
    const WideKit k = wide_kit(both, player, player_limit);
    Lane a = first;
    Lane b = second;
    for (;;) {
        if (!wide_command(k, a)) {
            if (a.at >= first_file.size || first_file.data[a.at] == END_OF_ROW) break;
            // The step gets a copy: were `a` itself handed to the call, it
            // would live in memory for the whole loop, and every command
            // of the first row would wait on a store and a load of it.
            Lane taken = a;
            portable_command(first_file, player, player_limit, taken);
            a = taken;
            continue;
        }
        if (!wide_command(k, b)) break;
    }
    first = a;
    second = b;
}

constexpr DecodeLoop FASTEST = DecodeLoop::SSE2;

#else

constexpr DecodeLoop FASTEST = DecodeLoop::PORTABLE;

#endif

void make_room(const Lane& lane, size_t count)
{
    if (count > MAX_ROW_BYTES - lane.made) fail("row too long");
}

void append_fill(Lane& lane, size_t count, uint8_t pixel, uint8_t mask_value)
{
    make_room(lane, count);
    fill_bytes<SHORT_FILL>(lane.pixels + lane.made, count, pixel, MAX_ROW_BYTES - lane.made);
    fill_bytes<SHORT_FILL>(lane.mask + lane.made, count, mask_value, MAX_ROW_BYTES - lane.made);
    lane.made += count;
}

// Colour bytes at p, as far as the file holds them; 0 for the rest.
void append_colours(const SlpFile& file, Lane& lane, int64_t p, size_t count)
{
    make_room(lane, count);
    const size_t n = lane.made;
    const int64_t available = file.size - p;
    if (available >= int64_t(count))
        copy_bytes(lane.pixels + n, file.data + p, count, MAX_ROW_BYTES - n, available);
    else
        slp_read(file, p, lane.pixels + n, count);
    fill_bytes<SHORT_COPY>(lane.mask + n, count, MASK_OPAQUE, MAX_ROW_BYTES - n);
    lane.made += count;
}

// The highest player colour byte whose pixel and mask values fit a byte.
int player_limit_of(int player) { return 255 - 16 * (player > 1 ? player : 1); }

// The one-at-a-time loop's step: the command at the lane's offset, which
// lies in the file and is no EndOfRow.
void portable_command(const SlpFile& file, int player, int player_limit, Lane& lane)
{
    auto player_value = [&](uint8_t c) {
        if (c > player_limit) fail("player colour beyond 255");
        return uint8_t(c + 16 * player);
    };
    int64_t& p = lane.at;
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
            append_fill(lane, count, 0, MASK_TRANSPARENT);
        } else {
            append_colours(file, lane, p, count);
            p += int64_t(count);
        }
        break;
    }
    case 0x6: {  // PlayerCopy
        size_t count = nibble_count();
        make_room(lane, count);
        for (size_t i = 0; i < count; ++i) {
            uint8_t c = slp_get8(file, p++);
            lane.pixels[lane.made] = player_value(c);
            lane.mask[lane.made] = uint8_t(c + MASK_PLAYER_BASE);
            ++lane.made;
        }
        break;
    }
    case 0x7: {  // Fill
        size_t count = nibble_count();
        uint8_t colour = slp_get8(file, p++);
        append_fill(lane, count, colour, MASK_OPAQUE);
        break;
    }
    case 0xA: {  // PlayerFill
        size_t count = nibble_count();
        uint8_t c = slp_get8(file, p++);
        if (count > 0) append_fill(lane, count, player_value(c), uint8_t(c + MASK_PLAYER_BASE));
        break;
    }
    case 0xB:  // ShadowRun
        append_fill(lane, nibble_count(), MASK_SHADOW, MASK_SHADOW);
        break;
    default:
        if ((b & 3) == 0) {  // SmallCopy
            const size_t count = b >> 2;
            append_colours(file, lane, p, count);
            p += int64_t(count);
        } else if ((b & 3) == 1) {  // SmallSkip
            append_fill(lane, size_t(b >> 2), 0, MASK_TRANSPARENT);
        }
        // Low nibble 14, and 15 with a high nibble: no operands, no pixels.
        break;
    }
}

// A row with a negative right padding has no commands: `width` transparent
// bytes.
size_t empty_row(int32_t width, uint8_t* pixels, uint8_t* mask)
{
    if (width < 0 || size_t(width) > MAX_ROW_BYTES) fail("row too long");
    std::memset(pixels, 0, size_t(width));
    std::memset(mask, 0, size_t(width));
    return size_t(width);
}

// A row with commands: its padding on the left made, the lane at its first
// command. Fails only on a negative offset.
Lane start_row(int32_t command_offset, OutlineEntry outline, uint8_t* pixels, uint8_t* mask)
{
    Lane lane{command_offset, 0, pixels, mask};
    if (outline.left_padding > 0) append_fill(lane, size_t(outline.left_padding), 0, MASK_TRANSPARENT);
    if (lane.at < 0) fail("negative offset in SLP file");
    return lane;
}

// The bytes that the row whose commands begin at `command_offset` may read:
// the file, up to MAX_ROW_COMMAND_BYTES from there. Cut there, the file
// gives the same row as whole, or the row fails.
SlpFile row_bytes(const SlpFile& file, int64_t command_offset)
{
    if (command_offset < 0 || file.size - command_offset <= MAX_ROW_COMMAND_BYTES) return file;
    return SlpFile{file.data, command_offset + MAX_ROW_COMMAND_BYTES};
}

// The row's commands from the lane on, in `file`, the row's bytes
// (row_bytes) of a file of `whole_size` bytes; and its padding on the right.
size_t end_row(const SlpFile& file, int64_t whole_size, bool wide, int player, OutlineEntry outline,
               Lane& lane, int64_t* stop)
{
    const int player_limit = player_limit_of(player);
    (void)wide;
    while (lane.at < file.size && file.data[lane.at] != END_OF_ROW) {
#if defined(__SSE2__)
        if (wide) {
            wide_commands(file, player, player_limit, lane);
            if (lane.at >= file.size || file.data[lane.at] == END_OF_ROW) break;
        }
#endif
        portable_command(file, player, player_limit, lane);
    }
    if (lane.at >= file.size && file.size < whole_size) fail("row's commands too long");
    if (stop != nullptr) *stop = lane.at;
    append_fill(lane, size_t(outline.right_padding), 0, MASK_TRANSPARENT);
    return lane.made;
}

}  // namespace

bool decode_loop_available(DecodeLoop loop) { return loop == DecodeLoop::PORTABLE || loop == FASTEST; }

size_t decode_row_with(DecodeLoop loop, const SlpFile& file, int32_t command_offset, OutlineEntry outline,
                       int32_t width, int player, uint8_t* pixels, uint8_t* mask, int64_t* stop)
{
    if (outline.right_padding < 0) {
        if (stop != nullptr) *stop = 0;
        return empty_row(width, pixels, mask);
    }
    Lane lane = start_row(command_offset, outline, pixels, mask);
    const bool wide = loop == DecodeLoop::SSE2 && decode_loop_available(loop);
    return end_row(row_bytes(file, command_offset), file.size, wide, player, outline, lane, stop);
}

size_t decode_row(const SlpFile& file, int32_t command_offset, OutlineEntry outline, int32_t width,
                  int player, uint8_t* pixels, uint8_t* mask, int64_t* stop)
{
    return decode_row_with(FASTEST, file, command_offset, outline, width, player, pixels, mask, stop);
}

size_t decode_row_beside(const SlpFile& file, int32_t command_offset, OutlineEntry outline, int32_t width,
                         int player, uint8_t* pixels, uint8_t* mask, int64_t* stop, PendingRow& second)
{
    second.begun = false;
#if defined(__SSE2__)
    // Rows with commands at offsets not below 0: their starts cannot fail
    // (a padding on the left is at most 32767 bytes).
    if (outline.right_padding >= 0 && command_offset >= 0 && second.outline.right_padding >= 0 &&
        second.command_offset >= 0) {
        Lane first = start_row(command_offset, outline, pixels, mask);
        Lane other = start_row(second.command_offset, second.outline, second.pixels, second.mask);
        const SlpFile first_file = row_bytes(file, command_offset);
        const SlpFile second_file = row_bytes(file, second.command_offset);
        const SlpFile& both = first_file.size < second_file.size ? first_file : second_file;
        wide_pair(both, first_file, player, player_limit_of(player), first, other);
        second.begun = true;
        second.at = other.at;
        second.made = other.made;
        return end_row(first_file, file.size, true, player, outline, first, stop);
    }
#endif
    return decode_row(file, command_offset, outline, width, player, pixels, mask, stop);
}

size_t finish_row(const SlpFile& file, int player, PendingRow& row, int64_t* stop)
{
    if (!row.begun)
        return decode_row(file, row.command_offset, row.outline, row.width, player, row.pixels, row.mask,
                          stop);
    Lane lane{row.at, row.made, row.pixels, row.mask};
    return end_row(row_bytes(file, row.command_offset), file.size, true, player, row.outline, lane, stop);
}

}  // namespace pixform
