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

// The same written to end at `room_end`, with INTEGER_TEXT_ROOM bytes of
// room before it; returns where the text begins.
constexpr size_t INTEGER_TEXT_ROOM = 21;  // a sign and the 20 digits of 2^64
char* integer_text_at(int64_t value, char* room_end);

// Upper-case hexadecimal digits of the value taken as unsigned 32-bit.
std::string hex_text(uint32_t value);

}  // namespace pixform
