// The PNG front on files built here chunk by chunk (zlib's stored blocks,
// so every pixel byte stands in the test): every colour type and depth,
// transparency, an interlaced file, palette numbers kept even where two
// entries share a colour, and damaged files.
#include "png/png_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/failure.h"
#include "support/png_build.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

using pixform::read_png;

// The record as text: size and depth, the table, then the numbers or the
// colours (AARRGGBB), "/" between rows.
std::string describe(const Picture& p)
{
    // Numbers are printed when there is a table and colours when there is none, so an expected
    // text fixes which of the two forms the reader has to choose as well as what is in it.
    std::string out = std::to_string(p.width) + "x" + std::to_string(p.height) + " bits " +
                      std::to_string(p.bits_per_pixel) + "\ntable";
    char buf[16];
    for (uint32_t c : p.table) {
        std::snprintf(buf, sizeof buf, " %08X", c);
        out += buf;
    }
    out += "\n";
    const size_t count = p.table.empty() ? p.colours.size() : p.numbers.size();
    for (size_t i = 0; i < count; ++i) {
        // Pixels lie row by row: with width 3, index 3 starts the second row and gets the slash.
        // Index 0 gets no separator, as its line has just begun.
        if (i > 0) out += i % size_t(p.width) == 0 ? " / " : " ";
        if (p.table.empty())
            std::snprintf(buf, sizeof buf, "%08X", p.colours[i]);
        else
            std::snprintf(buf, sizeof buf, "%02X", p.numbers[i]);
        out += buf;
    }
    return out;
}

std::string read_text(const ByteString& file)
{
    try {
        // A Failure becomes text just as a picture does, so good and damaged files are both
        // compared as strings. Another type of exception is not caught here and fails the test.
        return describe(read_png(file.data(), file.size()));
    } catch (const Failure& f) {
        return std::string("refused: ") + f.what;
    }
}

// The table text of an 8-bit grey picture, with the blank that describe writes before each entry.
// The default -1 equals no grey, so all 256 are opaque; 0x37 turns that one entry into 00373737.
std::string grey_ramp(int transparent = -1)
{
    std::string t;
    char buf[16];
    for (int g = 0; g < 256; ++g) {
        std::snprintf(buf, sizeof buf, " %02X%02X%02X%02X", g == transparent ? 0 : 255, g, g, g);
        t += buf;
    }
    return t;
}

// Three entries, the first two of one colour, the second fully transparent.
const ByteString PLTE = chunk("PLTE", hex("0A 14 1E  0A 14 1E  FF 00 00"));
// Two alphas for three entries: in PNG the entries past the end of tRNS are opaque, hence FFFF0000
// at the end of PLTE_TABLE.
const ByteString TRNS = chunk("tRNS", hex("FF 00"));
const std::string PLTE_TABLE = "table FF0A141E 000A141E FFFF0000";

struct Kind {
    const char* name;
    ByteString file;
    std::string expected;
};

// The reading test and the cut-and-flip test both take their files from here. A new entry is
// therefore also read once per byte in each damage loop, so files should stay small. In the
// interlaced one, passes 2, 3 and 5 have no pixel of 3 x 2 and so not even a filter byte.
std::vector<Kind> kinds()
{
    // The hex text is the pixel data before it is packed into IDAT. A row begins with its filter
    // byte, 00 for none, and then holds pixels from the high bits down: A0 is 1010 0000, so three
    // 1-bit pixels read 1 0 1 and the rest is padding. Small grey depths are stretched to 0 to
    // 255, 2 bits by 85 (1 becomes 55) and 4 bits by 17 (8 becomes 88). The bits are depth times
    // channels, so RGBA at 16 gives 64.
    return {
        {"grey, 1 bit", png(ihdr(3, 2, 1, 0), {}, "00 A0  00 60"),  // 101, 011
         "3x2 bits 1\ntable\nFFFFFFFF FF000000 FFFFFFFF / FF000000 FFFFFFFF FFFFFFFF"},
        {"grey, 2 bits", png(ihdr(3, 2, 2, 0), {}, "00 1B  00 E4"),  // 0 1 2 (3), 3 2 1 (0)
         "3x2 bits 2\ntable\nFF000000 FF555555 FFAAAAAA / FFFFFFFF FFAAAAAA FF555555"},
        {"grey, 4 bits", png(ihdr(3, 2, 4, 0), {}, "00 0F 10  00 8E 20"),
         "3x2 bits 4\ntable\nFF000000 FFFFFFFF FF111111 / FF888888 FFEEEEEE FF222222"},
        {"grey, 8 bits: the grey values are numbers of a grey ramp",
         png(ihdr(3, 2, 8, 0), {}, "00 00 37 FF  00 10 78 FE"),
         "3x2 bits 8\ntable" + grey_ramp() + "\n00 37 FF / 10 78 FE"},
        {"grey, 8 bits, one grey transparent",
         png(ihdr(3, 2, 8, 0), {chunk("tRNS", hex("00 37"))}, "00 00 37 FF  00 10 78 FE"),
         "3x2 bits 8\ntable" + grey_ramp(0x37) + "\n00 37 FF / 10 78 FE"},
        {"grey, 16 bits: the high byte", png(ihdr(3, 2, 16, 0), {}, "00 1234 FFFF 0080  00 0000 7F01 80FF"),
         "3x2 bits 16\ntable\nFF121212 FFFFFFFF FF000000 / FF000000 FF7F7F7F FF808080"},
        {"grey and alpha, 8 bits", png(ihdr(3, 2, 8, 4), {}, "00 10FF 2000 3080  00 40FF 5001 60FF"),
         "3x2 bits 16\ntable\nFF101010 00202020 80303030 / FF404040 01505050 FF606060"},
        {"grey and alpha, 16 bits", png(ihdr(3, 1, 16, 4), {}, "00 1000FFFF 20000000 3000800F"),
         "3x1 bits 32\ntable\nFF101010 00202020 80303030"},
        {"RGB, 8 bits", png(ihdr(3, 2, 8, 2), {}, "00 FF0000 00FF00 0000FF  00 0A141E C86432 FFFFFF"),
         "3x2 bits 24\ntable\nFFFF0000 FF00FF00 FF0000FF / FF0A141E FFC86432 FFFFFFFF"},
        {"RGB, 8 bits, one colour transparent",
         png(ihdr(3, 2, 8, 2), {chunk("tRNS", hex("00C8 0064 0032"))},
             "00 FF0000 00FF00 0000FF  00 0A141E C86432 FFFFFF"),
         "3x2 bits 24\ntable\nFFFF0000 FF00FF00 FF0000FF / FF0A141E 00C86432 FFFFFFFF"},
        {"RGB, 16 bits", png(ihdr(2, 1, 16, 2), {}, "00 FF01 0002 7F03  0A00 14FF 1E80"),
         "2x1 bits 48\ntable\nFFFF007F FF0A141E"},
        {"RGBA, 8 bits", png(ihdr(3, 1, 8, 6), {}, "00 FF000000 00FF0080 0000FFFF"),
         "3x1 bits 32\ntable\n00FF0000 8000FF00 FF0000FF"},
        {"RGBA, 16 bits", png(ihdr(2, 1, 16, 6), {}, "00 FF00 0000 0000 0000  0A00 1400 1E00 FFFF"),
         "2x1 bits 64\ntable\n00FF0000 FF0A141E"},
        {"palette, 1 bit", png(ihdr(3, 2, 1, 3), {PLTE, TRNS}, "00 A0  00 60"),
         "3x2 bits 1\n" + PLTE_TABLE + "\n01 00 01 / 00 01 01"},
        {"palette, 2 bits", png(ihdr(3, 2, 2, 3), {PLTE, TRNS}, "00 90  00 08"),  // 2 1 0, 0 0 2
         "3x2 bits 2\n" + PLTE_TABLE + "\n02 01 00 / 00 00 02"},
        {"palette, 4 bits", png(ihdr(3, 2, 4, 3), {PLTE, TRNS}, "00 21 00  00 00 20"),
         "3x2 bits 4\n" + PLTE_TABLE + "\n02 01 00 / 00 00 02"},
        {"palette, 8 bits, no transparency", png(ihdr(3, 2, 8, 3), {PLTE}, "00 02 01 00  00 00 00 02"),
         "3x2 bits 8\ntable FF0A141E FF0A141E FFFF0000\n02 01 00 / 00 00 02"},
        {"palette of 256 entries, 8 bits",
         png(ihdr(2, 1, 8, 3), {chunk("PLTE", ByteString(768, 7))}, "00 FF 00"),
         "2x1 bits 8\ntable" +
             [] {
                 // 768 bytes of 07 are 256 entries of 070707, opaque because there is no tRNS.
                 // Pixel FF uses the last of them.
                 std::string t;
                 for (int i = 0; i < 256; ++i) t += " FF070707";
                 return t;
             }() +
             "\nFF 00"},
        {"an IDAT chunk of no bytes before the data",
         png(ihdr(3, 1, 8, 2), {chunk("IDAT", {})}, "00 FF0000 00FF00 0000FF"),
         "3x1 bits 24\ntable\nFFFF0000 FF00FF00 FF0000FF"},
        {"RGB, interlaced: seven passes, four of them hold pixels of 3 x 2",
         png(ihdr(3, 2, 8, 2, 1), {},
             "00 FF0000"                  // pass 1: (0, 0)
             "00 0000FF"                  // pass 4: (2, 0)
             "00 00FF00"                  // pass 6: (1, 0)
             "00 0A141E C86432 FFFFFF"),  // pass 7: row 1
         "3x2 bits 24\ntable\nFFFF0000 FF00FF00 FF0000FF / FF0A141E FFC86432 FFFFFFFF"},
    };
}

TEST(PngReader, ReadsEveryColourTypeAndDepth)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(read_text(k.file), k.expected);
    }
}

TEST(PngReader, RefusesDamagedFilesWithAReason)
{
    const ByteString good = png(ihdr(3, 2, 8, 3), {PLTE}, "00 02 01 00  00 00 00 02");
    // The closing IEND chunk of a PNG takes 12 bytes, so taking 20 from the end also cuts into the
    // chunk before it. The uncut file is the 8-bit palette case of kinds(), which is read without
    // complaint.
    ByteString cut_idat(good.begin(), good.end() - 20);
    struct Case {
        const char* name;
        ByteString file;
        const char* refusal;
    };
    // Reasons are compared word for word, so it matters which check speaks first. 32767 x 32767 is
    // within the size limit but needs 4294705156 bytes at four bytes a pixel, more than a signed
    // 32-bit count holds. These oversized files carry data for a pixel or so, which means that the
    // reason has to come from the header. A palette of three entries takes the numbers 0 to 2,
    // hence the refusal of pixel 03.
    const std::vector<Case> cases = {
        {"signature only", hex("89 50 4E 47 0D 0A 1A 0A"), "damaged or unsupported PNG file"},
        {"no signature", hex("89 50 4E 47"), "damaged or unsupported PNG file"},
        {"width 32768", png(ihdr(32768, 1, 8, 2), {}, "00 000000"),
         "PNG image wider or taller than 32767 pixels, which /B cannot use"},
        {"height 2^32 - 1", png(ihdr(1, 0xFFFFFFFF, 8, 2), {}, "00 000000"),
         "PNG image wider or taller than 32767 pixels, which /B cannot use"},
        {"width 0", png(ihdr(0, 1, 8, 2), {}, "00"), "damaged or unsupported PNG file"},
        {"RGBA 32767 x 32767: more bytes than stb_image counts, refused before any is taken",
         png(ihdr(32767, 32767, 8, 6), {}, "00 00000000"), "PNG image too large to decode"},
        {"grey and alpha 32767 x 32767 at 16 bits", png(ihdr(32767, 32767, 16, 4), {}, "00 00000000"),
         "PNG image too large to decode"},
        {"a chunk before IHDR",
         [] {
             // Put together by hand because the extra chunk has to stand between the signature and
             // IHDR, which PNG requires to come first.
             ByteString f = hex("89 50 4E 47 0D 0A 1A 0A");
             append(f, chunk("tEXt", hex("41 00 42")));
             append(f, ihdr(1, 1, 8, 2));
             return f;
         }(),
         "damaged or unsupported PNG file"},
        {"IDAT cut short", cut_idat, "damaged or unsupported PNG file"},
        {"palette image without a palette", png(ihdr(3, 2, 8, 3), {}, "00 02 01 00  00 00 00 02"),
         "damaged or unsupported PNG file"},
        {"two palettes", png(ihdr(3, 2, 8, 3), {PLTE, PLTE}, "00 02 01 00  00 00 00 02"),
         "damaged or unsupported PNG file"},
        {"transparency for more entries than the palette has",
         png(ihdr(3, 2, 8, 3), {PLTE, chunk("tRNS", hex("FF FF FF FF"))}, "00 02 01 00  00 00 00 02"),
         "damaged or unsupported PNG file"},
        {"a number outside the palette", png(ihdr(3, 2, 8, 3), {PLTE}, "00 02 01 03  00 00 00 02"),
         "PNG image with a pixel whose colour number is outside its palette"},
        {"depth 3", png(ihdr(3, 2, 3, 0), {}, "00 00  00 00"), "damaged or unsupported PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_text(c.file), std::string("refused: ") + c.refusal);
    }
}

// The run of zeros that the memory test decodes at 32767 x 32767, here on
// rows that fit in a test: every pixel black.
TEST(PngReader, RowsOfOneLongRunOfZerosReadAsBlack)
{
    // 3000 pixels of 1 bit are 375 bytes and the filter byte makes 376, so five rows are 1880
    // zeros. A zero works both as filter "none" and as eight black pixels.
    const ByteString file = png_of_stream(ihdr(3000, 5, 1, 0), {}, zlib_zeros(5 * (1 + 375)));
    const Picture p = read_png(file.data(), file.size());
    // The count is checked first because the loop below would pass on an empty list.
    ASSERT_EQ(p.colours.size(), 15000u);
    for (uint32_t c : p.colours) ASSERT_EQ(c, 0xFF000000u);
}

// Every prefix and every flipped byte: a record whose parts agree with its
// size, or a refusal.
TEST(PngReader, EveryCutAndEveryFlippedByteEndsInAPictureOrARefusal)
{
    // A failing ASSERT leaves only this lambda, so the loops below go on with the next file. A
    // picture and a Failure are both accepted, because a damaged file may still be readable.
    auto check = [](const ByteString& file) {
        try {
            const Picture p = read_png(file.data(), file.size());
            const size_t count = size_t(p.width) * size_t(p.height);
            if (p.table.empty()) {
                ASSERT_EQ(p.colours.size(), count);
            } else {
                ASSERT_EQ(p.numbers.size(), count);
                // A number at or past the table's length would make a later colour lookup read
                // outside the table.
                for (uint8_t n : p.numbers) ASSERT_LT(n, p.table.size());
            }
        } catch (const Failure& f) {
            ASSERT_NE(f.what, nullptr);
        }
    };
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // Prefixes run from the empty file to the one that lacks only its last byte.
        for (size_t n = 0; n < k.file.size(); ++n)
            check(ByteString(k.file.begin(), k.file.begin() + long(n)));
        for (size_t i = 0; i < k.file.size(); ++i) {
            // A fresh copy each time keeps the damage to a single byte.
            ByteString flipped = k.file;
            // XOR with FF inverts all eight bits, so the byte is sure to change. In a width of 3
            // this can give 00 00 FF 03, which is 65283 and over the limit, or 00 00 00 FC, which
            // is 252 with data for only 3.
            flipped[i] ^= 0xFF;
            check(flipped);
        }
    }
}

}  // namespace
}  // namespace pixform::test
