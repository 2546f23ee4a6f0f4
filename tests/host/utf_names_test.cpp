// The UTF-8 / UTF-16 conversion that names go through on a host whose own
// names are UTF-16: every length of sequence at its bounds, each kind of
// byte run that is not UTF-8, and unpaired surrogates kept apart from every
// real character, so that such a name can never stand for another file.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::as_string;
using test::hex;

struct Both {
    const char* name;
    const char* utf8;  // hex
    std::u16string utf16;
};

// Pairs that convert into each other both ways.
const Both BOTH_WAYS[] = {
    {"empty", "", u""},
    {"ASCII name", "47 30 30 35 2E 42 4D 50", u"G005.BMP"},
    {"highest one-byte value", "7F", u"\u007F"},
    {"lowest two-byte value", "C2 80", u"\u0080"},
    {"A with macron, two bytes", "C4 80", u"\u0100"},
    {"Cyrillic zhe, two bytes", "D0 B6", u"\u0436"},
    {"highest two-byte value", "DF BF", u"\u07FF"},
    {"lowest three-byte value", "E0 A0 80", u"\u0800"},
    {"Katakana yu, three bytes, 0x83 and 0xA6 behind", "E3 83 A6", u"\u30E6"},
    {"last value below the surrogates", "ED 9F BF", u"\uD7FF"},
    {"first value above the surrogates", "EE 80 80", u"\uE000"},
    {"highest three-byte value", "EF BF BF", u"\uFFFF"},
    {"lowest four-byte value, a surrogate pair", "F0 90 80 80", u"\U00010000"},
    {"emoji, a surrogate pair", "F0 9F 98 80", u"\U0001F600"},
    {"highest value", "F4 8F BF BF", u"\U0010FFFF"},
    {"mixed name", "47 D0 B6 30 E3 83 A6 2E 42 4D 50", u"G\u04360\u30E6.BMP"},
};

TEST(UtfNames, ConvertBothWays)
{
    for (const Both& c : BOTH_WAYS) {
        SCOPED_TRACE(c.name);
        std::u16string wide = u"left over";
        ASSERT_TRUE(host::utf8_to_utf16(as_string(hex(c.utf8)), wide));
        EXPECT_EQ(wide, c.utf16);
        EXPECT_EQ(host::utf16_to_utf8(c.utf16), as_string(hex(c.utf8)));
    }
}

struct NotUtf8 {
    const char* name;
    const char* bytes;  // hex
};

const NotUtf8 NOT_UTF8[] = {
    {"continuation byte alone", "80"},
    {"continuation byte after a name", "41 42 BF"},
    {"overlong NUL", "C0 80"},
    {"overlong two-byte form of 0x7F", "C1 BF"},
    {"overlong three-byte form of 0x7FF", "E0 9F BF"},
    {"overlong four-byte form of 0xFFFF", "F0 8F BF BF"},
    {"high surrogate in three bytes", "ED A0 80"},
    {"low surrogate in three bytes", "ED BF BF"},
    {"surrogate pair as two three-byte forms", "ED A0 BD ED B8 80"},
    {"above U+10FFFF", "F4 90 80 80"},
    {"lead byte 0xF5", "F5 80 80 80"},
    {"lead byte 0xFF", "FF"},
    {"two-byte sequence cut short", "41 D0"},
    {"three-byte sequence cut short", "E3 83"},
    {"four-byte sequence cut short", "F0 9F 98"},
    {"ASCII in place of a continuation byte", "E3 41 A6"},
    {"lead byte in place of a continuation byte", "D0 D0 B6"},
    {"Latin-1 e acute", "E9"},
};

TEST(UtfNames, RefuseWhatIsNotUtf8)
{
    for (const NotUtf8& c : NOT_UTF8) {
        SCOPED_TRACE(c.name);
        std::u16string wide;
        EXPECT_FALSE(host::utf8_to_utf16(as_string(hex(c.bytes)), wide));
    }
}

struct Unpaired {
    const char* name;
    std::u16string utf16;
    const char* utf8;  // hex
};

// A system name may hold a surrogate without its partner. It comes out in
// its own three-byte form, which no real character has, and goes back to
// the system never: the conversion refuses it.
const Unpaired UNPAIRED[] = {
    {"high surrogate alone", u"G\xD800", "47 ED A0 80"},
    {"low surrogate alone", u"\xDC00G", "ED B0 80 47"},
    {"high surrogate at the end", u"AB\xDBFF", "41 42 ED AF BF"},
    {"high surrogate before a letter", u"\xD83DG", "ED A0 BD 47"},
    {"pair in the wrong order", u"\xDE00\xD83D", "ED B8 80 ED A0 BD"},
    {"two high surrogates, the second one paired", u"\xD83D\xD83D\xDE00", "ED A0 BD F0 9F 98 80"},
};

TEST(UtfNames, UnpairedSurrogatesComeOutInAFormThatGoesNoFurther)
{
    for (const Unpaired& c : UNPAIRED) {
        SCOPED_TRACE(c.name);
        const std::string utf8 = host::utf16_to_utf8(c.utf16);
        EXPECT_EQ(utf8, as_string(hex(c.utf8)));
        std::u16string back;
        EXPECT_FALSE(host::utf8_to_utf16(utf8, back));
    }
}

}  // namespace
}  // namespace pixform
