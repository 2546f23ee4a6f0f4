// The bitmap reader on files built here field by field: every header size,
// depth and compression that editors write, bottom-up and top-down, and
// hostile files (cut short, sizes that overflow 32 bits, offsets past the
// end), which must each end in a defined refusal.
#include "bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/failure.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

// Emits the low byte first, the byte order of the bitmap fields built below: le(300, 4) gives 2C
// 01 00 00. Bits above `bytes` are dropped. `bytes` must be at most 8, since a shift by 64 or more
// is undefined for a 64-bit value.
ByteString le(uint64_t v, int bytes)
{
    ByteString out;
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// An information header of 40 bytes or more: the 40 common bytes, then the
// red, green, blue and alpha masks from +40, then 0 up to `size`.
ByteString info_header(uint32_t size, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                       uint32_t colours_used, const std::vector<uint32_t>& masks = {})
{
    ByteString h;
    append(h, le(size, 4));                        // +0 header size
    // A negative value goes in as its two's complement: a top-down height of -3 becomes FD FF FF
    // FF.
    append(h, le(uint32_t(width), 4));             // +4 width
    append(h, le(uint32_t(height), 4));            // +8 height
    append(h, le(1, 2));                           // +12 planes
    append(h, le(bits, 2));                        // +14 bits per pixel
    append(h, le(compression, 4));                 // +16 compression
    // The image size stays 0 in every header made here, uncompressed and run-length ones alike, so
    // the cases expect the reader to manage without it.
    append(h, le(0, 4));                           // +20 image size
    append(h, le(2835, 4));                        // +24 horizontal resolution
    append(h, le(2835, 4));                        // +28 vertical resolution
    append(h, le(colours_used, 4));                // +32 colours used
    append(h, le(0, 4));                           // +36 important colours
    for (uint32_t m : masks) append(h, le(m, 4));  // +40 masks, as far as the header holds them
    // The resize fills up and also cuts. Three masks in a 108-byte header leave the alpha mask at
    // +52 as 0, while masks passed with a size of 40 would be cut off again. That is why the
    // 40-byte cases put their masks in the `between` argument of bitmap() instead.
    h.resize(size, 0);
    return h;
}

// The 12-byte header of OS/2 1.x bitmaps.
ByteString core_header(uint16_t width, uint16_t height, uint16_t bits)
{
    ByteString h;
    append(h, le(12, 4));      // +0 header size
    // Width and height have 16 bits here, against 32 in the longer headers. There is no
    // compression field and no count of colours used either, so a 4-bit file with this header must
    // carry all 16 table entries.
    append(h, le(width, 2));   // +4 width
    append(h, le(height, 2));  // +6 height
    append(h, le(1, 2));       // +8 planes
    append(h, le(bits, 2));    // +10 bits per pixel
    return h;
}

// The file header, then the information header, what lies between it and
// the pixels (masks, colour table), then the pixels.
ByteString bitmap(const ByteString& info, const ByteString& between, const ByteString& pixels)
{
    // The pixels start right behind the 14-byte file header, the information header and `between`.
    // For the usual 8-bit case that is 14 + 40 + 16 = 70, and with 24 bytes of pixels the file is
    // 94 bytes long. Cases that need a false offset overwrite it afterwards with with().
    const size_t data_at = 14 + info.size() + between.size();
    ByteString b = hex("42 4D");                // +0 signature
    append(b, le(data_at + pixels.size(), 4));  // +2 file size
    append(b, le(0, 4));                        // +6 reserved
    append(b, le(data_at, 4));                  // +10 pixel data offset
    append(b, info);
    append(b, between);
    append(b, pixels);
    return b;
}

// The asymmetric 5 x 3 picture of most cases, numbers from the top-left:
//   0 1 2 3 0
//   1 1 0 2 3
//   3 2 1 0 0
// with the colours 0A141E, C86432, 00FF00, FFFFFF.
const std::string TABLE_4 = "1E 14 0A 00  32 64 C8 00  00 FF 00 00  FF FF FF 00";
// The same four colours for a 12-byte header, whose entries are blue, green and red without the
// fourth byte.
const std::string TABLE_4_CORE = "1E 14 0A  32 64 C8  00 FF 00  FF FF FF";
// The table as describe() prints it, red first, so the bytes 1E 14 0A of an entry read 0A141E
// here.
const std::string COLOURS_4 = "0A141E C86432 00FF00 FFFFFF";
const std::string NUMBERS = "00 01 02 03 00 / 01 01 00 02 03 / 03 02 01 00 00";
const std::string AS_COLOURS =
    "0A141E C86432 00FF00 FFFFFF 0A141E / C86432 C86432 0A141E 00FF00 FFFFFF / "
    "FFFFFF 00FF00 C86432 0A141E 0A141E";
// The picture's rows as 8-bit and 24-bit rows, bottom row first.
const std::string ROWS_8 = "03 02 01 00 00 00 00 00  01 01 00 02 03 00 00 00  00 01 02 03 00 00 00 00";
// The rows of ROWS_8 in the opposite order, for a negative height. Both must give the same
// NUMBERS.
const std::string ROWS_8_TOP_DOWN =
    "00 01 02 03 00 00 00 00  01 01 00 02 03 00 00 00  03 02 01 00 00 00 00 00";
// Two pixels a byte, the left one in the high four bits: 32 10 00 holds 3 2 1 0 0 and one unused
// half. Three bytes of pixels are padded to four, as rows start at multiples of 4 bytes.
const std::string ROWS_4 = "32 10 00 00  11 02 30 00  01 23 00 00";
// Five pixels take 15 bytes, so each row ends in one byte of padding. Within a pixel blue comes
// first: 3264C8 is the colour C86432.
const std::string ROWS_24 =
    "FFFFFF 00FF00 3264C8 1E140A 1E140A 00 "
    "3264C8 3264C8 1E140A 00FF00 FFFFFF 00 "
    "1E140A 3264C8 00FF00 FFFFFF 1E140A 00";
// 32 bits, blue green red and a fourth byte that editors fill with anything.
const std::string ROWS_32 =
    "FFFFFF00 00FF0000 3264C87F 1E140AFF 1E140A01 "
    "3264C800 3264C800 1E140A00 00FF0000 FFFFFF00 "
    "1E140A00 3264C800 00FF0000 FFFFFF00 1E140A00";

// What the reader made of a file, as text: size, depth, table, then the
// numbers or the colours row by row ("/" between rows). Colours of a bitmap
// must all be opaque; one that is not shows its alpha.
std::string describe(const Picture& p)
{
    // The text has a fixed layout that expected() repeats. A change to the spacing or line breaks
    // here must be made there too, or every case that reads a picture fails.
    std::string out = std::to_string(p.width) + "x" + std::to_string(p.height) + " bits " +
                      std::to_string(p.bits_per_pixel) + "\ntable";
    char buf[16];
    for (uint32_t c : p.table) {
        // The shift binds tighter than the comparison, so this tests the top byte. An opaque
        // FF0A141E prints as 0A141E, while 000A141E prints all eight digits and so can't match an
        // expected colour of six.
        std::snprintf(buf, sizeof buf, c >> 24 == 0xFF ? " %06X" : " %08X",
                      c >> 24 == 0xFF ? c & 0xFFFFFF : c);
        out += buf;
    }
    out += "\n";
    // A picture with a table is described by its numbers, one without by its colours. The other
    // list isn't looked at here; the test of cuts and flipped bytes checks that `numbers` is empty
    // when there is no table.
    const bool numbers = !p.table.empty();
    const size_t count = numbers ? p.numbers.size() : p.colours.size();
    for (size_t i = 0; i < count; ++i) {
        // The separator goes before a pixel, so nothing trails the last one. With a width of 5,
        // pixels 5 and 10 get the slash. The test of the width keeps the remainder from dividing
        // by zero.
        if (i > 0) out += (p.width > 0 && i % size_t(p.width) == 0) ? " / " : " ";
        if (numbers) {
            std::snprintf(buf, sizeof buf, "%02X", p.numbers[i]);
        } else {
            const uint32_t c = p.colours[i];
            std::snprintf(buf, sizeof buf, c >> 24 == 0xFF ? "%06X" : "%08X",
                          c >> 24 == 0xFF ? c & 0xFFFFFF : c);
        }
        out += buf;
    }
    return out;
}

// Builds what describe() returns for a good file. The space before the table is added only if
// there is one, because describe() writes a space before each entry: a picture of no pixels gives
// "0x0 bits 24", "table" and an empty last line.
std::string expected(const std::string& size, const std::string& table, const std::string& pixels)
{
    return size + "\ntable" + (table.empty() ? "" : " " + table) + "\n" + pixels;
}

// Turns both outcomes into one string, so a case needs a single comparison, and a refusal where a
// picture was due shows its reason in the failure message. Only Failure is caught; an exception of
// another type leaves the function and fails the test.
std::string read_text(const ByteString& file)
{
    try {
        return describe(read_bmp(file.data(), file.size()));
    } catch (const Failure& f) {
        return std::string("refused: ") + f.what;
    }
}

// One valid file and the text read_text() must return for it. The test of cuts and flipped bytes
// takes the same files as its starting points and ignores `expected`.
struct Kind {
    const char* name;
    ByteString file;
    std::string expected;
};

// Builds the list anew at each call. An entry added here is read whole by one test and then cut
// and altered at every byte by another, so its files should stay small.
std::vector<Kind> kinds()
{
    // Twelve black entries of 3 bytes, six hex digits each, fill the four colours up to the 16
    // that 4 bits can number. Tables with 4-byte entries get 12 * 8 digits for the same purpose.
    const std::string table16_core = TABLE_4_CORE + std::string(12 * 6, '0');
    const std::string colours16 = COLOURS_4 +
                                  " 000000 000000 000000 000000 000000 000000 000000 000000 000000 000000 "
                                  "000000 000000";
    // Channels narrower or wider than 8 bits are expected scaled to 0..255 and rounded to nearest.
    // The 5-6-5 pixel 10 84 is 0x8410, with red 16, green 32 and blue 16: 16 * 255 / 31 is 131.6,
    // so 84 in hex, and 32 * 255 / 63 is 129.5, so 82. Of 10 bits, 512 * 255 / 1023 is 127.6, so
    // 80. In the run-length cases, pixels that the data never reaches are expected to be number 0.
    return {
        {"40-byte header, 8 bits, bottom-up",
         bitmap(info_header(40, 5, 3, 8, 0, 4), hex(TABLE_4), hex(ROWS_8)),
         expected("5x3 bits 8", COLOURS_4, NUMBERS)},
        {"40-byte header, 8 bits, top-down",
         bitmap(info_header(40, 5, -3, 8, 0, 4), hex(TABLE_4), hex(ROWS_8_TOP_DOWN)),
         expected("5x3 bits 8", COLOURS_4, NUMBERS)},
        {"4 bits", bitmap(info_header(40, 5, 3, 4, 0, 4), hex(TABLE_4), hex(ROWS_4)),
         expected("5x3 bits 4", COLOURS_4, NUMBERS)},
        {"1 bit, the numbers taken modulo 2",
         bitmap(info_header(40, 5, 3, 1, 0, 2), hex("1E 14 0A 00  32 64 C8 00"),
                hex("A0 00 00 00  C8 00 00 00  50 00 00 00")),  // 10100, 11001, 01010
         expected("5x3 bits 1", "0A141E C86432", "00 01 00 01 00 / 01 01 00 00 01 / 01 00 01 00 00")},
        {"24 bits", bitmap(info_header(40, 5, 3, 24, 0, 0), {}, hex(ROWS_24)),
         expected("5x3 bits 24", "", AS_COLOURS)},
        {"32 bits, the fourth byte not alpha", bitmap(info_header(40, 5, 3, 32, 0, 0), {}, hex(ROWS_32)),
         expected("5x3 bits 32", "", AS_COLOURS)},
        {"colours used 0: the whole table of the depth",
         bitmap(info_header(40, 5, 3, 4, 0, 0), hex(TABLE_4 + std::string(12 * 8, '0')), hex(ROWS_4)),
         expected("5x3 bits 4", colours16, NUMBERS)},
        {"colours used above the depth's: as many as the depth has",
         bitmap(info_header(40, 5, 3, 4, 0, 300), hex(TABLE_4 + std::string(12 * 8, '0')), hex(ROWS_4)),
         expected("5x3 bits 4", colours16, NUMBERS)},
        {"12-byte header, 4 bits, 3-byte entries",
         bitmap(core_header(5, 3, 4), hex(table16_core), hex(ROWS_4)),
         expected("5x3 bits 4", colours16, NUMBERS)},
        {"12-byte header, 24 bits", bitmap(core_header(5, 3, 24), {}, hex(ROWS_24)),
         expected("5x3 bits 24", "", AS_COLOURS)},
        {"12-byte header, 16 bits: 5 bits a channel, as ImageMagick's BMP2: writes them",
         bitmap(core_header(3, 2, 16), {}, hex("1F00 1042 0000 0000  FF7F 007C E003 0000")),
         expected("3x2 bits 16", "", "FFFFFF FF0000 00FF00 / 0000FF 848484 000000")},
        {"12-byte header, 32 bits: blue, green, red and a byte not used",
         bitmap(core_header(2, 1, 32), {}, hex("11223300 AABBCCFF")),
         expected("2x1 bits 32", "", "332211 CCBBAA")},
        {"16 bits without masks: 5 bits a channel",
         bitmap(info_header(40, 3, 2, 16, 0, 0), {}, hex("1F00 1042 0000 0000  FF7F 007C E003 0000")),
         expected("3x2 bits 16", "", "FFFFFF FF0000 00FF00 / 0000FF 848484 000000")},
        {"16 bits, bitfields 5-6-5 behind a 40-byte header",
         bitmap(info_header(40, 3, 2, 16, 3, 0), hex("00F80000 E0070000 1F000000"),
                hex("1F00 1084 0000 0000  FFFF 00F8 E007 0000")),
         expected("3x2 bits 16", "", "FFFFFF FF0000 00FF00 / 0000FF 848284 000000")},
        {"32 bits, bitfields of 10 bits a channel, scaled to 8",
         bitmap(info_header(40, 2, 1, 32, 3, 0),
                hex("0000F03F 00FC0F00 FF030000"),  // 3FF00000 000FFC00 000003FF
                hex("FF03F83F 00000000")),          // red 1023, green 512, blue 1023; black
         expected("2x1 bits 32", "", "FF80FF 000000")},
        {"16 bits, bitfields behind a 40-byte header, a colour table after them",
         bitmap(info_header(40, 1, 1, 16, 3, 0), hex("00F80000 E0070000 1F000000  00000000 00000000"),
                hex("1F00 0000")),
         expected("1x1 bits 16", "", "0000FF")},
        {"32 bits, alpha bitfields behind a 40-byte header",
         bitmap(info_header(40, 2, 1, 32, 6, 0), hex("FF000000 00FF0000 0000FF00 000000FF"),
                hex("11223300 AABBCC00")),
         expected("2x1 bits 32", "", "112233 AABBCC")},
        {"52-byte header, masks inside it, red in the low byte",
         bitmap(info_header(52, 2, 1, 32, 3, 0, {0x000000FF, 0x0000FF00, 0x00FF0000}), {},
                hex("11223300 AABBCC00")),
         expected("2x1 bits 32", "", "112233 AABBCC")},
        {"56-byte header, alpha mask too",
         bitmap(info_header(56, 2, 1, 32, 6, 0, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}), {},
                hex("11223300 AABBCCFF")),
         expected("2x1 bits 32", "", "112233 AABBCC")},
        {"108-byte header, 32-bit bitfields as ImageMagick writes them",
         bitmap(info_header(108, 5, 3, 32, 3, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}), {},
                hex(ROWS_32)),
         expected("5x3 bits 32", "", AS_COLOURS)},
        {"124-byte header, 8 bits with masks left over, as GIMP writes it",
         bitmap(info_header(124, 5, 3, 8, 0, 4, {0xF800, 0x07E0, 0x001F, 0}), hex(TABLE_4), hex(ROWS_8)),
         expected("5x3 bits 8", COLOURS_4, NUMBERS)},
        {"124-byte header, 24 bits, top-down",
         bitmap(info_header(124, 5, -3, 24, 0, 0), {},
                hex("1E140A 3264C8 00FF00 FFFFFF 1E140A 00 "
                    "3264C8 3264C8 1E140A 00FF00 FFFFFF 00 "
                    "FFFFFF 00FF00 3264C8 1E140A 1E140A 00")),
         expected("5x3 bits 24", "", AS_COLOURS)},
        {"RLE8: absolute run, runs, a move, end of bitmap",
         bitmap(info_header(40, 5, 3, 8, 1, 4), hex(TABLE_4),
                hex("00 05 03 02 01 00 00 00  00 00"            // bottom row: 5 stored pixels, padded
                    "02 01 01 00 01 02 01 03  00 00"            // middle row: runs
                    "00 02 01 00  01 01 01 02 01 03  00 01")),  // top row: move 1 right, runs, end
         expected("5x3 bits 8", COLOURS_4, NUMBERS)},
        {"RLE4: nibbles in turn, absolute runs",
         bitmap(info_header(40, 5, 3, 4, 2, 4), hex(TABLE_4),
                hex("00 05 32 10 00 00  00 00"     // 3 2 1 0 0
                    "02 11 01 00 02 23  00 00"     // 1 1 0 2 3
                    "00 04 01 23 01 00  00 01")),  // 0 1 2 3 0
         expected("5x3 bits 4", COLOURS_4, NUMBERS)},
        {"RLE8: a run past the row's end is dropped, not carried on",
         bitmap(info_header(40, 3, 2, 8, 1, 4), hex(TABLE_4), hex("05 01 00 00  01 02 00 01")),
         expected("3x2 bits 8", COLOURS_4, "02 00 00 / 01 01 01")},
        {"RLE8: a move past the last row ends the bitmap",
         bitmap(info_header(40, 3, 2, 8, 1, 4), hex(TABLE_4), hex("01 03 00 02 00 FF")),
         expected("3x2 bits 8", COLOURS_4, "00 00 00 / 03 00 00")},
        {"no pixels", bitmap(info_header(40, 0, 0, 24, 0, 0), {}, {}), expected("0x0 bits 24", "", "")},
    };
}

TEST(BmpReader, ReadsEveryKindThatEditorsWrite)
{
    for (const Kind& k : kinds()) {
        // Names the entry in any failure inside this pass. EXPECT_EQ doesn't stop the loop, so one
        // run reports every kind that differs.
        SCOPED_TRACE(k.name);
        EXPECT_EQ(read_text(k.file), k.expected);
    }
}

// Sets a field of a valid file.
ByteString with(ByteString file, size_t at, uint64_t value, int bytes)
{
    // `file` is a copy, so the caller's valid file stays as it was. `at` counts from the start of
    // the file, 14 more than the offsets noted in info_header(): width 18, height 22, bits 28,
    // compression 30, colours used 46. The length doesn't change, and `at + bytes` must lie within
    // it, as the indexing isn't checked.
    for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    return file;
}

TEST(BmpReader, RefusesHostileFilesWithAReason)
{
    // 94 bytes: the information header from 14, the table from 54, the pixels from 70. Most cases
    // below alter one field of it or cut it.
    const ByteString good = bitmap(info_header(40, 5, 3, 8, 0, 4), hex(TABLE_4), hex(ROWS_8));
    // A single row and its end-of-row code, without the 00 01 that ends a bitmap. Dropping the
    // last 5 bytes leaves 00 05 03 02 01, a run that announces five pixels and holds three.
    const ByteString rle =
        bitmap(info_header(40, 5, 3, 8, 1, 4), hex(TABLE_4), hex("00 05 03 02 01 00 00 00 00 00"));
    struct Case {
        const char* name;
        ByteString file;
        const char* refusal;
    };
    // Many of these files are wrong in more than one way, so the texts also fix which check speaks
    // first. A width of 32768 could not be filled by 24 bytes of pixels either, yet the refusal
    // must be about the width. In the last case 3 colours used allow the numbers 0 to 2, while the
    // pixels, still found at offset 70, contain a 3.
    const std::vector<Case> cases = {
        {"empty", {}, "not a bitmap file"},
        {"signature only", hex("42 4D"), "not a bitmap file"},
        {"another signature", with(good, 0, 0x4142, 2), "not a bitmap file"},
        {"header size 64 (OS/2 2.x)", with(good, 14, 64, 4),
         "bitmap with an information header of a size no editor writes"},
        {"header size 2^32 - 1", with(good, 14, 0xFFFFFFFF, 4),
         "bitmap with an information header of a size no editor writes"},
        {"cut inside the information header", ByteString(good.begin(), good.begin() + 40),
         "bitmap cut short inside its header"},
        {"negative width", with(good, 18, uint32_t(-5), 4), "bitmap with a negative width"},
        {"width 32768", with(good, 18, 32768, 4),
         "bitmap wider or taller than 32767 pixels, which /B cannot use"},
        {"height -32768", with(good, 22, uint32_t(-32768), 4),
         "bitmap wider or taller than 32767 pixels, which /B cannot use"},
        {"height -2^31, whose magnitude no 32-bit number holds", with(good, 22, 0x80000000, 4),
         "bitmap wider or taller than 32767 pixels, which /B cannot use"},
        {"7 bits per pixel", with(good, 28, 7, 2),
         "bitmap with a number of bits per pixel that is not 1, 4, 8, 16, 24 or 32"},
        {"JPEG inside", with(good, 30, 4, 4),
         "bitmap compressed in a way other than RLE8, RLE4 or bitfields"},
        {"RLE4 on 8 bits", with(good, 30, 2, 4),
         "bitmap compressed in a way other than RLE8, RLE4 or bitfields"},
        {"bitfields on 8 bits", with(good, 30, 3, 4),
         "bitmap compressed in a way other than RLE8, RLE4 or bitfields"},
        {"colour table past the end", with(good, 46, 0xFFFFFFFF, 4),
         "bitmap cut short inside its colour table"},
        {"masks past the end, the pixel data said to start behind them",
         with(bitmap(info_header(40, 1, 1, 32, 3, 0), {}, {}), 10, 66, 4),
         "bitmap cut short inside its channel masks"},
        {"bitfields behind a 40-byte header but no masks: the pixels follow the header, as ImageMagick's "
         "BMP3: "
         "writes 16 bits",
         bitmap(info_header(40, 3, 2, 16, 3, 0), {}, hex("1F00 1042 0000 0000  FF7F 007C E003 0000")),
         "bitmap that declares channel masks but holds none before its pixel data"},
        {"bitfields behind a 40-byte header, room for two masks only",
         bitmap(info_header(40, 1, 1, 16, 3, 0), hex("00F80000 E0070000"), hex("1F00 0000")),
         "bitmap that declares channel masks but holds none before its pixel data"},
        {"alpha bitfields behind a 40-byte header but no masks",
         bitmap(info_header(40, 1, 1, 32, 6, 0), {}, hex("11223300 AABBCCFF 00000000")),
         "bitmap that declares channel masks but holds none before its pixel data"},
        {"a green mask of no bits",
         bitmap(info_header(108, 1, 1, 16, 3, 0, {0xF800, 0, 0x001F}), {}, hex("1F00 0000")),
         "bitmap with a channel mask of no bits"},
        {"every mask of no bits", bitmap(info_header(56, 1, 1, 32, 3, 0, {0, 0, 0, 0}), {}, hex("11223300")),
         "bitmap with a channel mask of no bits"},
        {"a red mask in two runs",
         bitmap(info_header(124, 1, 1, 16, 3, 0, {0xF00F, 0x07E0, 0x0010}), {}, hex("1F00 0000")),
         "bitmap with a channel mask whose bits are not side by side"},
        {"a blue mask with a gap behind a 40-byte header",
         bitmap(info_header(40, 1, 1, 32, 3, 0), hex("0000FF00 00FF0000 05000000"), hex("11223300")),
         "bitmap with a channel mask whose bits are not side by side"},
        {"red and green masks sharing bit 10",
         bitmap(info_header(108, 1, 1, 16, 3, 0, {0xFC00, 0x07E0, 0x001F}), {}, hex("1F00 0000")),
         "bitmap whose channel masks share bits"},
        {"red and blue masks the same",
         bitmap(info_header(52, 1, 1, 32, 3, 0, {0xFF, 0xFF00, 0xFF}), {}, hex("11223300")),
         "bitmap whose channel masks share bits"},
        {"a red mask above the 16 bits of a pixel",
         bitmap(info_header(108, 1, 1, 16, 3, 0, {0x1F0000, 0x07E0, 0x001F}), {}, hex("1F00 0000")),
         "bitmap with a channel mask wider than its pixels"},
        {"pixel data offset past the end", with(good, 10, 0xFFFFFFF0, 4),
         "bitmap whose pixel data would start past the end of the file"},
        {"rows cut short", ByteString(good.begin(), good.end() - 1),
         "bitmap cut short inside its pixel rows"},
        {"32767 x 32767 at 32 bits: rows that overflow 32 bits, in a small file",
         with(with(with(good, 18, 32767, 4), 22, 32767, 4), 28, 32, 2),
         "bitmap cut short inside its pixel rows"},
        {"RLE without its end", rle, "bitmap cut short inside its pixel rows"},
        {"RLE absolute run past the end", ByteString(rle.begin(), rle.end() - 5),
         "bitmap cut short inside its pixel rows"},
        {"RLE move cut short", bitmap(info_header(40, 5, 3, 8, 1, 4), hex(TABLE_4), hex("00 02 01")),
         "bitmap cut short inside its pixel rows"},
        {"a number outside the table", with(good, 46, 3, 4),
         "bitmap with a pixel whose colour number is outside its colour table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole reason is compared, so a file refused on other grounds than the intended ones
        // fails its case.
        EXPECT_EQ(read_text(c.file), std::string("refused: ") + c.refusal);
    }
}

TEST(BmpReader, RefusesMorePixelsThanTheCallerAllowsBeforeReadingThem)
{
    const ByteString good = bitmap(info_header(40, 5, 3, 8, 0, 4), hex(TABLE_4), hex(ROWS_8));
    // The third argument is the largest number of pixels accepted, and the limit itself is
    // allowed: 5 * 3 = 15 passes with 15 and is refused with 14.
    EXPECT_NO_THROW(read_bmp(good.data(), good.size(), 15));
    try {
        read_bmp(good.data(), good.size(), 14);
        // Reached only when nothing was thrown; without it the test would pass although the limit
        // had no effect.
        ADD_FAILURE() << "15 pixels read with a limit of 14";
    } catch (const Failure& f) {
        // `what` is a C string, so its characters are compared; EXPECT_EQ would compare the two
        // addresses.
        EXPECT_STREQ(f.what, "bitmap too large to read");
    }
}

// ImageMagick's 16-bit files of the unedited frame 1 (tests/data/writers/).
// Its 12-byte-header file holds 5-5-5 pixels, each channel the source's
// scaled to 0..31; its 40-byte-header file declares bitfields and stores no
// masks, and the same header comes with 5-6-5 pixels too, so it is refused.
TEST(BmpReader, ReadsImageMagicksSixteenBitFilesAsTheirWriterMeansThem)
{
    const std::string folder = std::string(PIXFORM_TEST_DATA) + "/";
    const ByteString source = read_file(folder + "editors/source-G.BMP");
    const ByteString os2 = read_file(folder + "writers/im-bmp2-rgb555-G.BMP");
    const Picture from = read_bmp(source.data(), source.size());
    const Picture p = read_bmp(os2.data(), os2.size());
    ASSERT_EQ(p.bits_per_pixel, 16);
    // The loop below uses one index for both pictures, so their sizes must agree before any pixel
    // is compared. ASSERT ends the test here if they don't.
    ASSERT_EQ(p.width, from.width);
    ASSERT_EQ(p.height, from.height);
    // Repeats the way of a channel through the file: down to 5 bits with the fraction dropped,
    // then back to 8 bits rounded to nearest, the 15 being half of 31. For 200, 200 * 31 / 255
    // gives 24, and (24 * 255 + 15) / 31 gives 197. The result returns to the channel's own place,
    // since the division is done before the shift.
    auto five_bits = [](uint32_t colour, int shift) {
        const uint32_t v = (colour >> shift & 255) * 31 / 255;  // ImageMagick rounds down
        return (v * 255 + 15) / 31 << shift;
    };
    for (size_t i = 0; i < p.colours.size(); ++i) {
        // The source is a bitmap with a colour table, so its colour is looked up through the
        // pixel's number, whereas the 16-bit picture holds colours directly.
        const uint32_t c = from.table[from.numbers[i]];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.colours[i], OPAQUE | five_bits(c, 16) | five_bits(c, 8) | five_bits(c, 0));
    }
    const ByteString no_masks = read_file(folder + "writers/im-bmp3-rgb565-G.BMP");
    EXPECT_EQ(read_text(no_masks),
              "refused: bitmap that declares channel masks but holds none before its pixel data");
}

// Every prefix and every byte flipped of every kind: a picture whose parts
// agree with its size, or a refusal, and never a read outside the file
// (the sanitizer build watches that).
TEST(BmpReader, EveryCutAndEveryFlippedByteEndsInAPictureOrARefusal)
{
    // The ASSERT macros return from the function they stand in, here the lambda. A failed file
    // therefore ends only its own check, and the loops go on to the next one. Exceptions other
    // than Failure aren't caught and fail the test.
    auto check = [](const ByteString& file) {
        try {
            const Picture p = read_bmp(file.data(), file.size());
            // Widened before multiplying, so that the product is formed in size_t and not in the
            // narrower type of the two sides.
            const size_t count = size_t(p.width) * size_t(p.height);
            if (p.table.empty()) {
                ASSERT_EQ(p.colours.size(), count);
                ASSERT_TRUE(p.numbers.empty());
            } else {
                ASSERT_EQ(p.numbers.size(), count);
                ASSERT_LE(p.table.size(), 256u);
                // Code that uses a number as an index into the table, as the ImageMagick test
                // above does, relies on this bound.
                for (uint8_t n : p.numbers) ASSERT_LT(n, p.table.size());
            }
        } catch (const Failure& f) {
            ASSERT_NE(f.what, nullptr);
        }
    };
    int pictures = 0;
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // Lengths from 0, the empty file, to one byte short of the whole. The uncut file is left
        // to ReadsEveryKindThatEditorsWrite.
        for (size_t n = 0; n < k.file.size(); ++n)
            check(ByteString(k.file.begin(), k.file.begin() + long(n)));
        for (size_t i = 0; i < k.file.size(); ++i) {
            // A fresh copy each time, so exactly one byte differs from the valid file. All eight
            // of its bits are inverted: the header size 40, 28 in hex, becomes D7, or 215.
            ByteString flipped = k.file;
            flipped[i] ^= 0xFF;
            check(flipped);
        }
        ++pictures;
    }
    EXPECT_EQ(pictures, int(kinds().size()));
}

}  // namespace
}  // namespace pixform::test
