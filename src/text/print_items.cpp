// Item printing with the column, zone and line-width rules of the console
// and of text files.
#include "text/print_items.h"

#include <cstring>

#include "host/host.h"
#include "text/numbers.h"

namespace pixform {

namespace {

// The console's bytes are handed on in pieces of 8 KiB: a run's start pays
// for every page of room it touches, and a listing of 300 frames (19 KB)
// took 20 to 30 us longer with room for 64 KiB than with 8 KiB, against one
// write more for each 8 KiB printed.
constexpr size_t CONSOLE_BUFFER = 1 << 13;

// The blanks of a zone's padding, appended from here rather than byte by byte.
constexpr char ZONE_BLANKS[ZONE_WIDTH + 1] = "              ";

// The most that one number item adds to a channel: a line end before it,
// its sign and digits, its blank, and a zone's padding or a line end.
constexpr size_t NUMBER_PIECE = 2 + INTEGER_TEXT_ROOM + 1 + ZONE_WIDTH;

// Numbers that print_numbers makes into one piece on the stack.
constexpr size_t NUMBERS_A_PIECE = 8;

void end_the_line(Channel& ch)
{
    ch.bytes.append(LINE_END, 2);
    ch.column = 0;
}

void hand_on_when_full(Channel& ch)
{
    if (ch.to_stdout && ch.bytes.size() >= CONSOLE_BUFFER) flush_console();
}

// The two rules that text and number items share. An item of `size` bytes
// printed on the console from a column above 0 starts a new line when it
// would pass the line's width.
bool starts_a_line(bool console, int64_t column, int64_t size)
{
    return console && column > 0 && column + size > CONSOLE_WIDTH;
}

// The blanks of a zone after an item that ended at `column`, up to the next
// zone; 0 where the console's line has no whole zone left and ends instead.
int64_t zone_blanks(bool console, int64_t column)
{
    const int64_t s = ZONE_WIDTH - column % ZONE_WIDTH;
    return !console || column + s + ZONE_WIDTH <= CONSOLE_WIDTH ? s : 0;
}

// Text of any bytes: only those from 0x20 up take a column.
void print_item(Channel& ch, const char* item, size_t size, ItemSeparator separator)
{
    if (starts_a_line(ch.console, ch.column, int64_t(size))) end_the_line(ch);
    ch.bytes.append(item, size);
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(item[i]) >= 0x20) ++ch.column;
    switch (separator) {
    case ItemSeparator::join:
        break;
    case ItemSeparator::end_line:
        end_the_line(ch);
        break;
    case ItemSeparator::zone: {
        const int64_t s = zone_blanks(ch.console, ch.column);
        if (s > 0) {
            ch.bytes.append(ZONE_BLANKS, size_t(s));
            ch.column += s;
        } else if (ch.column > 0) {
            end_the_line(ch);
        }
        break;
    }
    }
    hand_on_when_full(ch);
}

// A number item and its separator written at `out` (NUMBER_PIECE bytes of
// room) under print_item's rules, for an item whose every byte takes a
// column: the sign byte, the digits and the blank. Returns the end.
char* put_number(char* out, int64_t value, ItemSeparator separator, bool console, int64_t& column)
{
    char* end = write_integer_text(value, out);
    *end++ = ' ';
    const int64_t n = end - out;
    if (starts_a_line(console, column, n)) {
        std::memmove(out + 2, out, size_t(n));
        out[0] = LINE_END[0];
        out[1] = LINE_END[1];
        end += 2;
        column = 0;
    }
    column += n;
    switch (separator) {
    case ItemSeparator::join:
        break;
    case ItemSeparator::end_line:
        *end++ = LINE_END[0];
        *end++ = LINE_END[1];
        column = 0;
        break;
    case ItemSeparator::zone: {
        const int64_t s = zone_blanks(console, column);
        if (s > 0) {
            std::memcpy(end, ZONE_BLANKS, ZONE_WIDTH);  // whole, for a copy of fixed size
            end += s;
            column += s;
        } else {  // the column is above 0 here: the item took some
            *end++ = LINE_END[0];
            *end++ = LINE_END[1];
            column = 0;
        }
        break;
    }
    }
    return end;
}

// A 32-bit number's sign byte and digits at `out`, followed by the first
// bytes of `tail` (16 bytes): the digits are made from the last one back,
// two a step, in front of the tail, and 16 bytes copied from the first digit
// on, with no count of the digits beforehand. Returns the end of the digits.
char* put_digits_then(char* out, int64_t value, const char* tail)
{
    char digits[16 + 16];
    std::memcpy(digits + 16, tail, 16);
    const uint32_t m = value < 0 ? uint32_t(0) - uint32_t(value) : uint32_t(value);
    const char* const at = write_digits_back(m, digits + 16);
    out[0] = value < 0 ? '-' : ' ';
    std::memcpy(out + 1, at, 16);
    return out + 1 + (digits + 16 - at);
}

constexpr char BLANKS_16[17] = "                ";
constexpr char BLANK_LINE_END_16[16] = {' ', '\r', '\n'};

bool fits_32_bits(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Whether the items but the last of a series each fill one zone exactly:
// from column 0, up to five numbers of 32 bits (at most 12 bytes with their
// sign and blank) separated by zones start at columns 0, 14, 28, 42 and 56,
// and none reaches the console's 80 columns. A text file pads alike.
bool fills_zones(const Channel& ch, const int64_t* values, size_t count, ItemSeparator between)
{
    if (ch.column != 0 || between != ItemSeparator::zone || count > 5) return false;
    for (size_t i = 0; i + 1 < count; ++i)
        if (!fits_32_bits(values[i])) return false;
    return true;
}

// Those items, each its zone (the bytes a zone's digits leave are blanks, and
// what lies past the zone the next item writes over); the last item under
// the rules, or with its blank and the line end where it is a 32-bit number
// that ends the line (from column 56 at most it stays on the line). Returns
// the end.
char* put_zoned_numbers(char* out, const int64_t* values, size_t count, ItemSeparator last, bool console,
                        int64_t& column)
{
    for (size_t i = 0; i + 1 < count; ++i) {
        put_digits_then(out, values[i], BLANKS_16);
        out += ZONE_WIDTH;
    }
    const int64_t value = values[count - 1];
    if (last == ItemSeparator::end_line && fits_32_bits(value)) {
        column = 0;
        return put_digits_then(out, value, BLANK_LINE_END_16) + 3;
    }
    column = ZONE_WIDTH * int64_t(count - 1);
    return put_number(out, value, last, console, column);
}

}  // namespace

void print_text(Channel& channel, const std::string& text, ItemSeparator separator)
{
    print_item(channel, text.data(), text.size(), separator);
}

void print_number(Channel& channel, int64_t value, ItemSeparator separator)
{
    char piece[NUMBER_PIECE];
    int64_t column = channel.column;
    const char* end = put_number(piece, value, separator, channel.console, column);
    channel.column = column;
    channel.bytes.append(piece, size_t(end - piece));
    hand_on_when_full(channel);
}

void print_numbers(Channel& channel, const int64_t* values, size_t count, ItemSeparator between,
                   ItemSeparator last)
{
    // A piece of up to eight items made on the stack and appended at once:
    // /L prints a row of five numbers for every frame, in zones of their own.
    if (count > 0 && fills_zones(channel, values, count, between)) {
        char piece[NUMBERS_A_PIECE * NUMBER_PIECE];
        int64_t column = 0;
        const char* end = put_zoned_numbers(piece, values, count, last, channel.console, column);
        channel.column = column;
        channel.bytes.append(piece, size_t(end - piece));
        hand_on_when_full(channel);
        return;
    }
    while (count > 0) {
        char piece[NUMBERS_A_PIECE * NUMBER_PIECE];
        char* end = piece;
        const size_t now = count < NUMBERS_A_PIECE ? count : NUMBERS_A_PIECE;
        int64_t column = channel.column;  // held apart: the piece's bytes may alias nothing of it
        for (size_t i = 0; i < now; ++i)
            end = put_number(end, values[i], i + 1 == count ? last : between, channel.console, column);
        channel.column = column;
        channel.bytes.append(piece, size_t(end - piece));
        hand_on_when_full(channel);
        values += now;
        count -= now;
    }
}

// Room for all that a run prints before the buffer is handed on, made once.
Channel make_console()
{
    Channel channel{true, true, 0, std::string()};
    channel.bytes.reserve(CONSOLE_BUFFER + NUMBERS_A_PIECE * NUMBER_PIECE);
    return channel;
}

Channel& console()
{
    static Channel channel = make_console();
    return channel;
}

void flush_console()
{
    Channel& ch = console();
    host::write_console(ch.bytes.data(), ch.bytes.size());
    ch.bytes.clear();
}

}  // namespace pixform
