// Number conversions: reading a number from text, rounding to 16- and 32-bit
// integers and to single precision, and the decimal and hexadecimal forms.
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "host/failure.h"

namespace pixform {
namespace {

// The longest prefix that forms a number counts and the rest is ignored: "12AB" gives 12, and in
// "1E" the unfinished exponent is dropped, leaving 1. Text without a number is 0, not a failure.
TEST(ParseNumber, ReadsTheLongestNumberAtTheStart)
{
    struct Case {
        std::string text;
        double value;
    };
    // Hexadecimal values that fit 16 bits are read as signed 16-bit numbers, so &H8000 is -32768
    // while &H10000 is 65536; those above are read as signed 32-bit ones, so &HFFFFFFFF is -1.
    // Blanks that are skipped in decimals end a number after &H: "&H 1" is 0.
    const Case cases[] = {
        {"12", 12},
        {"", 0},
        {"X", 0},
        {"-", 0},
        {"+", 0},
        {"1.5", 1.5},
        {"-3", -3},
        {"+7", 7},
        {".5", 0.5},
        {"1.1", 1.1},
        {"1.5.5", 1.5},
        {"12AB", 12},
        {" \t\n\n42", 42},
        // blanks inside a decimal number are skipped
        {"1 2", 12},
        {"1\t2", 12},
        {"1\n2", 12},
        {"1\r2", 12},
        {"- 5", -5},
        {"1 . 2 5", 1.25},
        // exponents, E or D in either case
        {"1E2", 100},
        {"1e2", 100},
        {"1D2", 100},
        {"1d2", 100},
        {"1E+2", 100},
        {"25E-2", 0.25},
        {"2.5D1", 25},
        {"1E", 1},
        {"1D-", 1},
        {"1E2E3", 100},
        {"1E-400", 0},
        // type marks
        {"5!", 5},
        {"5.5#", 5.5},
        {"5%", 5},
        {"32767%", 32767},
        {"-32768%", -32768},
        {"7&", 7},
        {"40000&", 40000},
        {"1E2!", 100},
        // other bases
        {"&H1F", 31},
        {"&h1f", 31},
        {"&HfF", 255},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},
        {"&18", 1},
        {"&8", 0},
        {"&", 0},
        {"&H", 0},
        {"&H1G", 1},
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&HFFFF", -1},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},
        {"&H-10", -16},
        {"&H 1", 0},
        {" &H10", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // The comparison is exact, so 1.1 must come out as the very double the compiler makes of
        // the literal.
        EXPECT_EQ(parse_number(c.text), c.value);
    }
}

// A number too large for its mark fails, and so does a fraction or an exponent before % or &:
// "1E2%" is refused although 100 would fit. &H100000000 and &O40000000000 are both 2^32, one past
// what 32 bits hold.
TEST(ParseNumber, FailsOnTypeMarksThatDoNotFitAndOnOverflow)
{
    // About 1E400, beyond the largest double (about 1.8E308) without having an exponent in the
    // text.
    const std::string hundreds_of_digits(400, '9');
    for (const std::string& text :
         {std::string("5.5%"), std::string("40000%"), std::string("-32769%"), std::string("1E2%"),
          std::string("1.5&"), std::string("1E2&"), std::string("1E400"), std::string("-1D400"),
          std::string("1E99999999999"), hundreds_of_digits, std::string("&H100000000"),
          std::string("&O40000000000")}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse_number(text), Failure);
    }
}

// The range applies to the rounded value: -32768.5 goes to the even -32768 and passes, while
// 32767.5 goes to 32768 and fails.
TEST(RoundToInt16, RoundsHalvesToEvenWithinRange)
{
    struct Case {
        double value;
        int16_t rounded;
    };
    const Case cases[] = {
        {0.5, 0},       {1.5, 2},         {2.5, 2},         {-1.5, -2},         {-2.5, -2},
        {-0.5, 0},      {7.5, 8},         {8.5, 8},         {1.4999, 1},        {1.5001, 2},
        {32767, 32767}, {32766.5, 32766}, {-32768, -32768}, {-32768.5, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(round_to_int16(c.value), c.rounded);
    }
    // -32768.6 is past the halfway point and rounds to -32769. NaN has no integer and must fail as
    // well.
    for (double bad : {32767.5, 32768.0, 99999.0, -32768.6, -32769.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(round_to_int16(bad), Failure);
    }
}

TEST(RoundToInt32, RoundsHalvesToEvenWithinRange)
{
    struct Case {
        double value;
        int32_t rounded;
    };
    // Doubles hold halves exactly at this size, so 2147483646.5 is a true tie and goes down to the
    // even neighbour.
    const Case cases[] = {
        {0.5, 0},
        {3.5, 4},
        {-3.5, -4},
        {99999, 99999},
        {2147483647, 2147483647},
        {2147483646.5, 2147483646},
        {-2147483648.0, std::numeric_limits<int32_t>::min()},
        {-2147483648.5, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(round_to_int32(c.value), c.rounded);
    }
    // 2147483647.5 ties between an odd number and 2147483648, and the even one no longer fits.
    for (double bad : {2147483647.5, 2147483648.0, -2147483649.0, 1e10, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(round_to_int32(bad), Failure);
    }
}

TEST(ToSingle, RoundsToNearestWithTiesToEven)
{
    struct Case {
        double value;
        float single;
    };
    // From 2^24 on, neighbouring floats are 2 apart, so odd integers there are ties.
    const Case cases[] = {
        {1.5, 1.5f},
        {-12.0, -12.0f},
        {16777217.0, 16777216.0f},  // halfway: the even neighbour is 2^24
        {16777219.0, 16777220.0f},  // halfway: the even neighbour is above
        {16777218.5, 16777218.0f},  // below halfway
        {3.4028235e38, FLT_MAX},    // above FLT_MAX, still rounds down to it
        {-3.4028235e38, -FLT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(to_single(c.value), c.single);
    }
    // 3.4028236e38 lies above the midpoint between FLT_MAX and 2^128 (about 3.40282357e38), so it
    // would round to infinity; 3.4028235e38 in the table lies below it.
    for (double bad : {1e39, -1e39, 3.4028236e38}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(to_single(bad), Failure);
    }
}

// The sign byte is a blank for zero and above. Unlike a printed number item, the text has no blank
// behind the digits.
TEST(IntegerText, IsASignByteAndTheDigits)
{
    struct Case {
        int64_t value;
        std::string text;
    };
    const Case cases[] = {
        {0, " 0"},
        {5, " 5"},
        {-5, "-5"},
        {100, " 100"},
        {-32768, "-32768"},
        {2147483647, " 2147483647"},
        {-2147483648LL, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(integer_text(c.value), c.text);
    }
}

TEST(HexText, IsUpperCaseWithoutLeadingZeros)
{
    struct Case {
        uint32_t value;
        std::string text;
    };
    // Zero keeps one digit instead of becoming empty, and the conversion of -1 to unsigned shows
    // all 32 bits set.
    const Case cases[] = {
        {0, "0"},
        {10, "A"},
        {15, "F"},
        {16, "10"},
        {255, "FF"},
        {4096, "1000"},
        {0xABCDEF01u, "ABCDEF01"},
        {uint32_t(-1), "FFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hex_text(c.value), c.text);
    }
}

}  // namespace
}  // namespace pixform
