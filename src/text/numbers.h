// Number conversions of the program's text: reading a number from text,
// rounding to 16- and 32-bit integers (halves to even), and the decimal and
// hexadecimal forms that the program writes. Pure functions; a value that
// does not fit fails the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixform {

// The longest number at the start of the text: decimal with optional point
// and exponent (E or D), or "&H" hexadecimal and "&O" / "&" octal; 0 when
// the text holds no number.
double parse_number(const std::string& text);

int16_t round_to_int16(double value);
int32_t round_to_int32(double value);

// Rounds to single precision (to nearest, ties to even); a value beyond its
// range fails.
float to_single(double value);

// A sign byte (space or "-") followed by the decimal digits of the magnitude.
std::string integer_text(int64_t value);

// The same written at `out`, which has INTEGER_TEXT_ROOM bytes of room;
// returns the end of the text. Inline: /L writes five numbers a frame.
constexpr size_t INTEGER_TEXT_ROOM = 21;  // a sign and the 20 digits of 2^64
inline char* write_integer_text(int64_t value, char* out);

// Upper-case hexadecimal digits of the value taken as unsigned 32-bit.
std::string hex_text(uint32_t value);

// The decimal digits of a 32-bit magnitude written from the last one back,
// ending before `end`, two a step from a table of the hundred pairs;
// returns where they begin.
inline char* write_digits_back(uint32_t magnitude, char* end)
{
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* at = end;
    while (magnitude >= 100) {
        const uint32_t pair = magnitude % 100;
        magnitude /= 100;
        at -= 2;
        at[0] = PAIRS[2 * pair];
        at[1] = PAIRS[2 * pair + 1];
    }
    if (magnitude >= 10) {
        at -= 2;
        at[0] = PAIRS[2 * magnitude];
        at[1] = PAIRS[2 * magnitude + 1];
    } else {
        *--at = char('0' + magnitude);
    }
    return at;
}

// The digits are counted first and then written from the last one back;
// magnitudes of 32 bits (every field of a frame record) are counted and
// divided in 32 bits.
inline char* write_integer_text(int64_t value, char* out)
{
    *out++ = value < 0 ? '-' : ' ';
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    int digits = 1;
    if (magnitude > 0xFFFFFFFFu) {
        digits = 10;
        for (uint64_t next = 10000000000u; digits < 20 && magnitude >= next; next *= 10) ++digits;
    } else {
        const uint32_t m = uint32_t(magnitude);
        for (uint32_t next = 10; digits < 10 && m >= next; next *= 10) ++digits;
    }
    char* const end = out + digits;
    char* at = end;
    while (magnitude > 0xFFFFFFFFu) {  // ten digits or more: the last ones in 64 bits
        const uint64_t part = magnitude % 100;
        magnitude /= 100;
        at -= 2;
        at[0] = char('0' + part / 10);
        at[1] = char('0' + part % 10);
    }
    write_digits_back(uint32_t(magnitude), at);
    return end;
}

}  // namespace pixform
