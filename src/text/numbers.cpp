// Number conversions: parse_number, the rounding rules and the printed forms.
#include "text/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "host/failure.h"

namespace pixform {

namespace {

// Converts text to doubles, doubles to narrower types, and integers to printed text. parse_number
// hands text that starts with "&" to parse_based and otherwise gathers a copy without blanks for
// strtod. Parsing stops at the first byte that doesn't fit, and what follows is ignored except for
// a type mark. The calls share no state.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // 99 is above both bases, so such a byte ends the digit loop.
    return 99;
}

// "&H1F", "&O17", "&17": digits of the base up to the first other byte.
double parse_based(const std::string& t, size_t i)
{
    int base = 8;
    if (i < t.size() && (t[i] == 'H' || t[i] == 'h')) {
        base = 16;
        ++i;
    } else if (i < t.size() && (t[i] == 'O' || t[i] == 'o')) {
        ++i;
    }
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    uint64_t value = 0;
    for (; i < t.size() && digit_value(t[i]) < base; ++i) {
        value = value * uint64_t(base) + uint64_t(digit_value(t[i]));
        // Checked at each digit, so the next multiplication can't overflow 64 bits.
        if (value > 0xFFFFFFFFu) fail("overflow");
    }
    // Up to 0xFFFF the bits are a signed 16-bit number, above that a signed 32-bit one: &HFFFF
    // gives -1, &H10000 gives 65536. A written minus applies afterwards, so &H-FFFF gives 1.
    double result = value <= 0xFFFF ? double(int16_t(uint16_t(value))) : double(int32_t(uint32_t(value)));
    return negative ? -result : result;
}

}  // namespace

double parse_number(const std::string& t)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
    if (i < t.size() && t[i] == '&') return parse_based(t, i + 1);

    // Decimal: blanks anywhere inside are skipped. The number is gathered into
    // a plain form for strtod, which rounds it correctly.
    auto skip = [&] {
        while (i < t.size() && is_blank(t[i])) ++i;
    };
    std::string plain;
    skip();
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') plain += '-';
        ++i;
    }
    bool digits = false, point = false, exponent = false;
    for (skip(); i < t.size() && is_digit(t[i]); skip()) {
        plain += t[i++];
        digits = true;
    }
    if (i < t.size() && t[i] == '.') {
        point = true;
        plain += '.';
        ++i;
        for (skip(); i < t.size() && is_digit(t[i]); skip()) {
            plain += t[i++];
            digits = true;
        }
    }
    // A lone sign or point counts as no number.
    if (!digits) return 0.0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        exponent = true;
        ++i;
        std::string exp_digits;
        bool exp_negative = false;
        skip();
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negative = t[i++] == '-';
        for (skip(); i < t.size() && is_digit(t[i]); skip()) exp_digits += t[i++];
        // Leading zeros say nothing; a run of digits longer than any double
        // exponent is kept short so strtod sees the same overflow or zero.
        size_t nz = exp_digits.find_first_not_of('0');
        // An exponent mark without digits also ends up as "0", so "5E" reads as 5.
        exp_digits = nz == std::string::npos ? "0" : exp_digits.substr(nz);
        if (exp_digits.size() > 6) exp_digits = "999999";
        plain += exp_negative ? "e-" : "e";
        plain += exp_digits;
    }
    double value = std::strtod(plain.c_str(), nullptr);
    if (std::isinf(value)) fail("number beyond double precision");
    if (i < t.size()) {
        // The written form counts, not just the value: "5.%" fails although 5 fits.
        if (t[i] == '%' && (point || exponent || value < -32768.0 || value > 32767.0))
            fail("type mark % does not fit");
        if (t[i] == '&' && (point || exponent)) fail("type mark & does not fit");
    }
    return value;
}

int16_t round_to_int16(double value)
{
    double r = std::nearbyint(value);
    // Tested after rounding: 32767.4 passes as 32767, while 32767.5 rounds to 32768 and fails. The
    // negated test also catches NaN, which fails every comparison.
    if (!(r >= -32768.0 && r <= 32767.0)) fail("value beyond 16 bits");
    return int16_t(r);
}

int32_t round_to_int32(double value)
{
    double r = std::nearbyint(value);
    // Both limits are exact in a double, so the cast below stays in range.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) fail("value beyond 32 bits");
    return int32_t(r);
}

float to_single(double value)
{
    float f = float(value);
    if (std::isinf(f)) fail("value beyond single precision");
    return f;
}

std::string integer_text(int64_t value)
{
    char room[INTEGER_TEXT_ROOM];
    // No terminator is written; the returned end gives the length.
    const char* end = write_integer_text(value, room);
    return std::string(room, size_t(end - room));
}

std::string hex_text(uint32_t value)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    do {
        // The lowest digit comes first, so each goes in front; the loop runs once even for 0,
        // giving "0".
        out.insert(out.begin(), DIGITS[value & 15]);
        value >>= 4;
    } while (value != 0);
    return out;
}

}  // namespace pixform
