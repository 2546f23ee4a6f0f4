// The built program on small SLP files written here field by field: /X, /Ex
// and /L, their console lines, the names and bytes of every file written,
// and the folder before and after each run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace pixform {
namespace {

using test::ByteString;
using test::hex;
using test::run_pixform;
using test::ScratchDir;
using test::to_hex;

// Building input files, one field per call.

void put(ByteString& f, const std::string& hex_text)
{
    const ByteString b = hex(hex_text);
    f.insert(f.end(), b.begin(), b.end());
}

void text(ByteString& f, const std::string& s) { f.insert(f.end(), s.begin(), s.end()); }

void i16(ByteString& f, int16_t v)
{
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(uint16_t(v) >> 8));
}

void i32(ByteString& f, int32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) f.push_back(uint8_t(uint32_t(v) >> shift));
}

void slp_header(ByteString& f, int32_t frame_count)
{
    text(f, "2.0N");                // +0 version
    i32(f, frame_count);            // +4 frame_count
    text(f, "RGE RLE shape file");  // +8 comment
    put(f, "00 00 00 00 00 00");    // +26 comment's six bytes of 0
}

// A record with no rows, only its centre.
void centre_only_record(ByteString& f, int32_t center_x, int32_t center_y)
{
    i32(f, 0);         // +0 command_table_offset
    i32(f, 0);         // +4 outline_table_offset
    i32(f, 0);         // +8 palette_offset
    i32(f, 0);         // +12 properties
    i32(f, 0);         // +16 width
    i32(f, 0);         // +20 height
    i32(f, center_x);  // +24 center_x
    i32(f, center_y);  // +28 center_y
}

// The 5 x 3 frame, every pixel placed so that a flip or a swapped row shows:
//   row 0 (top)     20 21 22 23 24          all opaque
//   row 1           .  sh sh p3 .           shadow, shadow, player colour 3
//   row 2 (bottom)  40 40 .  p2 .           opaque, opaque, gap, player colour 2
void five_by_three_record(ByteString& f, int32_t block)
{
    i32(f, block + 12);  // +0 command_table_offset, behind the 3 outline entries
    i32(f, block);       // +4 outline_table_offset
    i32(f, 0);           // +8 palette_offset
    i32(f, 0);           // +12 properties
    i32(f, 5);           // +16 width
    i32(f, 3);           // +20 height
    i32(f, 2);           // +24 center_x
    i32(f, -1);          // +28 center_y
}

void five_by_three_block(ByteString& f)
{
    const int32_t block = int32_t(f.size());
    i16(f, 0);                       // row 0 left_padding
    i16(f, 0);                       // row 0 right_padding
    i16(f, 1);                       // row 1 left_padding
    i16(f, 1);                       // row 1 right_padding
    i16(f, 0);                       // row 2 left_padding
    i16(f, 1);                       // row 2 right_padding
    i32(f, block + 24);              // row 0 commands, behind both tables
    i32(f, block + 31);              // row 1 commands, behind row 0's 7 bytes
    i32(f, block + 35);              // row 2 commands, behind row 1's 4 bytes
    put(f, "14 20 21 22 23 24 0F");  // row 0: SmallCopy of 5, EndOfRow
    put(f, "2B 16 03 0F");           // row 1: ShadowRun of 2, PlayerCopy of 1 (3), EndOfRow
    put(f, "27 40 05 1A 02 0F");     // row 2: Fill of 2 (0x40), SmallSkip of 1, PlayerFill of 1 (2)
}

// One frame, the 5 x 3 one: header, record at 32, block at 64, 105 bytes.
ByteString one_frame_file()
{
    ByteString f;
    slp_header(f, 1);
    five_by_three_record(f, 64);
    five_by_three_block(f);
    EXPECT_EQ(f.size(), 105u);
    return f;
}

// Three frames: the 5 x 3 one, then two without rows; 169 bytes.
ByteString three_frame_file()
{
    ByteString f;
    slp_header(f, 3);
    five_by_three_record(f, 128);
    centre_only_record(f, -5, 7);
    centre_only_record(f, 0, -32768);
    five_by_three_block(f);
    EXPECT_EQ(f.size(), 169u);
    return f;
}

// Expected output.

// The palette in the format's own notation, red first.
const char* const PALETTE =
    "000000 000000 000000 000000 000000 000000 000000 000000 "   // 0-7
    "000000 000000 A300FF C300FF E300FF FF00F3 FF00D2 FF00B2 "   // 8-15
    "E3F7FF BBD7EB 93BBD7 739BC7 577BB3 3F5F9F 273F8F 17277B "   // 16-23
    "070F67 000057 FFFFF3 FFFF77 FFFF4F FFFF27 FEFE00 C7C700 "   // 24-31
    "FFEFEF FFBFBF FF8F8F FF5F5F FF2F2F E30B00 C71700 8F1F00 "   // 32-39
    "6F0B07 530B00 ABAB00 939300 777700 5B5B00 3F3F00 232300 "   // 40-47
    "FFFFC7 FFFF9F FFFF00 E3E300 DFCF0F C3A31B A37317 876727 "   // 48-55
    "6B4B27 4F3723 0B0B00 F3FFF3 D3FFBF CFFF8F 9BFF5F 57FF2F "   // 56-63
    "F3DBBB E7C373 CFA343 B78B2B A3734F 8B5B37 734727 5F331B "   // 64-71
    "3F3723 23231F 00FF00 00E717 00D327 00BB37 00A743 008F47 "   // 72-79
    "FFDBB3 FFC36F FB9F1F F78B17 F3770F EF6307 CF4300 9F3300 "   // 80-87
    "872B00 6F2300 007B4B 006763 003753 00133F 00002B FFF7EB "   // 88-95
    "AFCF93 9BB76F 8B9F4F 7F8B37 637B2F 4B6B2B 375F27 1B431B "   // 96-103
    "133313 0B1B0B F7EBD7 EFDBC3 E7CFAF DFC39F D7B78F D3AB7F "   // 104-111
    "FEFEFE EBEBEB DBDBDB C7C7C7 B3B3B3 8F8F8F 6B6B6B 474747 "   // 112-119
    "373737 232323 BB8F63 4E3723 2F2F23 FFFBF7 EBE3DB DBCFC3 "   // 120-127
    "EBFFEF 9FE7BB 5FD39F 2BBF93 00AB93 00837B 006F6B 004F4F "   // 128-135
    "003F43 002327 C7B7AF B7A397 A38F83 937B6F 7F675F 6F574F "   // 136-143
    "6B4F47 674B3F 63473B 5F4337 5B3F2F 573B2B 533B27 FF0101 "   // 144-151
    "AB1F00 732300 631700 430700 330000 230000 F3F3FF DBDBF3 "   // 152-159
    "C7C7E7 B3B7DF 9FA7D3 8F97CB 7F83B7 7377A7 636797 575787 "   // 160-167
    "4B4B77 333363 1F1F53 0F0F3F 07072F 00001F FFEBD7 FFCB8F "   // 168-175
    "FFB74B FFB32B EB4F00 B73B00 CBE7BB 274F1F 0F270F A3A3A3 "   // 176-183
    "7F7F7F 5B5B5B 0F0F0F 010101 FFEFDB F7DFC7 EFCFB3 E7BBA3 "   // 184-191
    "DFAB93 D79783 CF8773 C77363 BF6357 AB473F 972F27 831B17 "   // 192-199
    "5F0000 FBF7F3 F7E7D7 EFCFA3 EBC78B E7BF5F 8B5F0B 774B00 "   // 200-207
    "FF00F7 FF00E3 FF00D3 FF00C3 FF00B3 FF00A3 FF0093 FF0083 "   // 208-215
    "FF0073 FF005F FF004F FF003F FF002F FF001F FF000F FF0000 "   // 216-223
    "FBFBFB F7F3EB F7EFE3 F3EBD7 F3E7CF F3E3C3 F3DBB7 F7D7AF "   // 224-231
    "F7CFA3 FBC797 FFBF8F E3AB7F CB976F AF835F 976F4F 7F5F43 "   // 232-239
    "A78323 009787 005F5F 002F33 020202 FDFDFD 000000 000000 "   // 240-247
    "000000 000000 000000 000000 000000 000000 000000 FFFFFF ";  // 248-255

ByteString le32(int64_t v)
{
    ByteString b;
    i32(b, int32_t(v));
    return b;
}

// A bitmap as the program must write it: header with the four frame fields,
// the palette as blue, green, red, 0, then the stored rows.
ByteString bitmap(int32_t width, int32_t height, const std::string& rows_hex)
{
    const ByteString rows = hex(rows_hex);
    ByteString b = hex("42 4D");                        // +0 signature
    put(b, to_hex(le32(1078 + int64_t(rows.size()))));  // +2 file size
    put(b, "00 00 00 00 36 04 00 00 28 00 00 00");      // +6 reserved, +10 data offset, +14 header size
    put(b, to_hex(le32(width)));                        // +18 width
    put(b, to_hex(le32(height)));                       // +22 height
    put(b, "01 00 08 00 00 00 00 00");                  // +26 planes, +28 bits, +30 no compression
    put(b, to_hex(le32(int64_t(rows.size()))));         // +34 image size
    put(b, "12 0B 00 00 12 0B 00 00 00 01 00 00 00 01 00 00");  // +38 resolutions, +46 colour counts
    const std::string palette = PALETTE;
    for (size_t i = 0; i + 6 <= palette.size(); i += 7) {
        const std::string rgb = palette.substr(i, 6);
        put(b, rgb.substr(4, 2) + rgb.substr(2, 2) + rgb.substr(0, 2) + "00");
    }
    EXPECT_EQ(b.size(), 1078u);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// The 5 x 3 frame's stored rows, bottom row first, 8 bytes each.
const char* const G_ROWS =
    "40 40 00 12 00 00 00 00"   // row 2
    "00 78 78 13 00 00 00 00"   // row 1
    "20 21 22 23 24 00 00 00";  // row 0
const char* const S_ROWS =
    "FF FF 00 12 00 00 00 00"
    "00 78 78 13 00 00 00 00"
    "FF FF FF FF FF 00 00 00";
const char* const CENTRE_2_MINUS_1 = "20 32 20 2C 2D 31 20 0D 0A";  // " 2 ,-1 " CR LF
const char* const CENTRE_0_0 = "20 30 20 2C 20 30 20 0D 0A";        // " 0 , 0 " CR LF

using Files = std::vector<std::pair<std::string, ByteString>>;

Files five_by_three_files(const std::string& stem)
{
    return {{"C" + stem + ".TXT", hex(CENTRE_2_MINUS_1)},
            {"G" + stem + ".BMP", bitmap(5, 3, G_ROWS)},
            {"S" + stem + ".BMP", bitmap(5, 3, S_ROWS)}};
}

Files empty_frame_files(const std::string& stem, const std::string& centre_hex)
{
    return {{"C" + stem + ".TXT", hex(centre_hex)},
            {"G" + stem + ".BMP", bitmap(0, 0, "")},
            {"S" + stem + ".BMP", bitmap(0, 0, "")}};
}

Files operator+(Files a, const Files& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the program in `dir` and checks the console, the exit status, the
// folder's listing (what was there plus exactly the files named) and every
// byte of those files.
void expect_run(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& console,
                const Files& written, const std::string& folder = "")
{
    const std::vector<std::string> before = dir.listing();
    const test::RunResult r = run_pixform(dir.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console);
    std::vector<std::string> after = before;
    for (const auto& file : written) after.push_back(folder + file.first);
    EXPECT_EQ(dir.listing(), sorted(after));
    for (const auto& file : written) {
        SCOPED_TRACE(folder + file.first);
        if (!test::exists(dir / (folder + file.first))) continue;  // the listing check has failed
        EXPECT_EQ(to_hex(test::read_file(dir / (folder + file.first))), to_hex(file.second));
    }
}

const std::string FINISHED = "Finished Processing\r\n";
const std::string UNEXPECTED = "Unexpected error, Sorry!\r\n";

// /X and /Ex.

TEST(Extract, FiveByThreeFrameBytes)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    expect_run(dir, {"/X", "SLP00123"}, "Processing 1 images from SLP00123.SLP\r\n" + FINISHED,
               five_by_three_files("0012301"));
}

TEST(Extract, WidthFiveRowsMakeA1102ByteBitmap)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    ASSERT_EQ(run_pixform(dir.path(), {"/X", "SLP00123.SLP"}).status, 0);
    const ByteString g = test::read_file(dir / "G0012301.BMP");
    const ByteString s = test::read_file(dir / "S0012301.BMP");
    ASSERT_EQ(g.size(), 1102u);
    ASSERT_EQ(s.size(), 1102u);
    const ByteString head =
        hex("42 4D"          // +0 signature
            "4E 04 00 00"    // +2 file size 1102
            "00 00 00 00"    // +6 reserved
            "36 04 00 00"    // +10 pixel data at 1078
            "28 00 00 00"    // +14 information header size 40
            "05 00 00 00"    // +18 width 5
            "03 00 00 00"    // +22 height 3
            "01 00 08 00"    // +26 one plane, +28 8 bits per pixel
            "00 00 00 00"    // +30 no compression
            "18 00 00 00"    // +34 image size 24: 3 rows of 8
            "12 0B 00 00"    // +38 2834 pixels per metre
            "12 0B 00 00"    // +42 2834 pixels per metre
            "00 01 00 00"    // +46 256 colours
            "00 01 00 00");  // +50 256 important
    EXPECT_EQ(to_hex(ByteString(g.begin(), g.begin() + 54)), to_hex(head));
    EXPECT_EQ(ByteString(g.begin(), g.begin() + 1078), ByteString(s.begin(), s.begin() + 1078));
    // Spot entries of the palette: 0, the shadow class 120, 151 and 255.
    EXPECT_EQ(to_hex(ByteString(g.begin() + 54, g.begin() + 58)), "00 00 00 00");
    EXPECT_EQ(to_hex(ByteString(g.begin() + 534, g.begin() + 538)), "37 37 37 00");
    EXPECT_EQ(to_hex(ByteString(g.begin() + 658, g.begin() + 662)), "01 01 FF 00");
    EXPECT_EQ(to_hex(ByteString(g.begin() + 1074, g.begin() + 1078)), "FF FF FF 00");
}

TEST(Extract, PlayerNumberChangesTheImageNotTheMask)
{
    struct Case {
        const char* player_switch;
        const char* g_rows;
    };
    const Case cases[] = {
        {"/P0", "40 40 00 02 00 00 00 00  00 78 78 03 00 00 00 00  20 21 22 23 24 00 00 00"},
        {"/P", "40 40 00 12 00 00 00 00  00 78 78 13 00 00 00 00  20 21 22 23 24 00 00 00"},
        {"/P8", "40 40 00 82 00 00 00 00  00 78 78 83 00 00 00 00  20 21 22 23 24 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_switch);
        ScratchDir dir;
        test::write_file(dir / "SLP00123.SLP", one_frame_file());
        expect_run(dir, {"/X", "SLP00123", c.player_switch},
                   "Processing 1 images from SLP00123.SLP\r\n" + FINISHED,
                   {{"C0012301.TXT", hex(CENTRE_2_MINUS_1)},
                    {"G0012301.BMP", bitmap(5, 3, c.g_rows)},
                    {"S0012301.BMP", bitmap(5, 3, S_ROWS)}});
    }
}

TEST(Extract, NoControlFilesWritesOnlyTheImage)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    expect_run(dir, {"/N", "/X", "SLP00123"}, "Processing 1 images from SLP00123.SLP\r\n" + FINISHED,
               {{"G0012301.BMP", bitmap(5, 3, G_ROWS)}});
}

// Characters 4 to 8 of the short name, then the frame number in hexadecimal
// with at least two digits. Frames past the end read as all-zero records.
TEST(Extract, OneFrameNamesAreHexadecimal)
{
    struct Case {
        const char* command;
        const char* console;
        Files files;
    };
    const Case cases[] = {
        {"/E1", "Processing image 1 of  1 from SLP00123.SLP\r\n", five_by_three_files("0012301")},
        {"/E15", "Processing image 15 of  1 from SLP00123.SLP\r\n", empty_frame_files("001230F", CENTRE_0_0)},
        {"/E16", "Processing image 16 of  1 from SLP00123.SLP\r\n", empty_frame_files("0012310", CENTRE_0_0)},
        {"/E26", "Processing image 26 of  1 from SLP00123.SLP\r\n", empty_frame_files("001231A", CENTRE_0_0)},
        {"/E255", "Processing image 255 of  1 from SLP00123.SLP\r\n",
         empty_frame_files("00123FF", CENTRE_0_0)},
        {"/E256", "Processing image 256 of  1 from SLP00123.SLP\r\n",
         empty_frame_files("00123100", CENTRE_0_0)},
        {"/E300", "Processing image 300 of  1 from SLP00123.SLP\r\n",
         empty_frame_files("0012312C", CENTRE_0_0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDir dir;
        test::write_file(dir / "SLP00123.SLP", one_frame_file());
        expect_run(dir, {c.command, "SLP00123"}, c.console + FINISHED, c.files);
    }
}

TEST(Extract, AllFramesOfUnits)
{
    ScratchDir dir;
    test::write_file(dir / "UNITS.SLP", three_frame_file());
    const Files files =
        five_by_three_files("TS.SL01") +
        empty_frame_files("TS.SL02", "2D 35 20 2C 20 37 20 0D 0A") +             // "-5 , 7 "
        empty_frame_files("TS.SL03", "20 30 20 2C 2D 33 32 37 36 38 20 0D 0A");  // " 0 ,-32768 "
    expect_run(dir, {"/X", "UNITS"}, "Processing 3 images from UNITS.SLP\r\n" + FINISHED, files);
}

TEST(Extract, LowerCaseCommandFindsLowerCaseFile)
{
    ScratchDir dir;
    test::write_file(dir / "units.slp", three_frame_file());
    const Files files = five_by_three_files("TS.SL01") +
                        empty_frame_files("TS.SL02", "2D 35 20 2C 20 37 20 0D 0A") +
                        empty_frame_files("TS.SL03", "20 30 20 2C 2D 33 32 37 36 38 20 0D 0A");
    expect_run(dir, {"/x", "units"}, "Processing 3 images from UNITS.SLP\r\n" + FINISHED, files);
}

TEST(Extract, OutFolderMatchedWithoutRegardToCase)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    test::make_dir(dir / "dest");
    expect_run(dir, {"/X", "SLP00123", "/ODEST"}, "Processing 1 images from SLP00123.SLP\r\n" + FINISHED,
               five_by_three_files("0012301"), "dest/");
}

TEST(Extract, OlderLongerFilesAreReplacedWhole)
{
    // An older image under the lower-case twin of the name keeps its name on
    // disk and gets exactly the new bytes; nothing of its old tail remains.
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    test::write_file(dir / "g0012301.bmp", ByteString(3000, 0xEE));
    test::write_file(dir / "C0012301.TXT", ByteString(50, 0xEE));
    expect_run(dir, {"/X", "SLP00123"}, "Processing 1 images from SLP00123.SLP\r\n" + FINISHED,
               {{"S0012301.BMP", bitmap(5, 3, S_ROWS)}});
    EXPECT_EQ(to_hex(test::read_file(dir / "g0012301.bmp")), to_hex(bitmap(5, 3, G_ROWS)));
    EXPECT_EQ(to_hex(test::read_file(dir / "C0012301.TXT")), CENTRE_2_MINUS_1);
}

// Replacing earlier files: a file that exists is replaced only by a complete
// new one, written beside it under a name of the program's own and renamed
// over it; a failure leaves it whole and nothing beside it.

// Frames 1 to `count`, frame j 4 pixels wide and j rows high, each row a Fill
// of 4 of colour 0x30 + j, its centre (j, 0); frame `rejected` has its centre
// at the floor. Its bitmaps are 1078 + 4 j bytes, so a file-size limit picks
// the first frame whose write fails. Frame `bad` (0 for none) has a bottom
// row that fails with /P8: a PlayerFill of colour 0x90, which player 8 takes
// past 255.
ByteString growing_file(int count, int rejected, int bad = 0)
{
    ByteString f;
    slp_header(f, count);
    int32_t block = 32 + 32 * count;  // blocks behind all records
    ByteString blocks;
    for (int j = 1; j <= count; ++j) {
        i32(f, block + 4 * j);                       // +0 command_table_offset, behind the outline entries
        i32(f, block);                               // +4 outline_table_offset
        i32(f, 0);                                   // +8 palette_offset
        i32(f, 0);                                   // +12 properties
        i32(f, 4);                                   // +16 width
        i32(f, j);                                   // +20 height
        i32(f, j == rejected ? -2100000000 : j);     // +24 center_x
        i32(f, 0);                                   // +28 center_y
        for (int r = 0; r < j; ++r) i32(blocks, 0);  // left_padding 0, right_padding 0
        for (int r = 0; r < j; ++r) i32(blocks, block + 8 * j + 3 * r);
        for (int r = 0; r < j; ++r) {
            const bool failing = j == bad && r == j - 1;
            blocks.push_back(failing ? 0x1A : 0x47);               // PlayerFill of 1, or Fill of 4
            blocks.push_back(failing ? 0x90 : uint8_t(0x30 + j));  // its colour
            blocks.push_back(0x0F);                                // EndOfRow
        }
        block += 11 * j;
    }
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

// Frame j of growing_file: its three files as /X writes them.
Files growing_frame_files(int j)
{
    std::string g_rows, s_rows;
    char colour[4];
    std::snprintf(colour, sizeof colour, "%02X ", 0x30 + j);
    for (int r = 0; r < j; ++r) {
        g_rows += std::string(colour) + colour + colour + colour;
        s_rows += "FF FF FF FF ";
    }
    const std::string digits = std::to_string(j);
    char stem[16];
    std::snprintf(stem, sizeof stem, "00777%02X", j);
    return {{std::string("C") + stem + ".TXT", test::as_bytes(" " + digits + " , 0 \r\n")},
            {std::string("G") + stem + ".BMP", bitmap(4, j, g_rows)},
            {std::string("S") + stem + ".BMP", bitmap(4, j, s_rows)}};
}

// Runs the program and checks the console, the folder's whole listing and
// every byte of the files named.
void expect_folder(const ScratchDir& dir, const test::RunResult& r, const std::string& console,
                   const Files& files)
{
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console);
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.first);
    EXPECT_EQ(dir.listing(), sorted(names));
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        if (!test::exists(dir / file.first)) continue;  // the listing check has failed
        EXPECT_EQ(to_hex(test::read_file(dir / file.first)), to_hex(file.second));
    }
}

// A new bitmap whose write met the limit: the image bitmap went out whole
// and was cut there; the mask bitmap, never finished, still has the sizes of
// the header as the template gives them (1082 and 4), as far as the limit.
ByteString cut_at_limit(ByteString bytes, bool unfinished, size_t limit)
{
    if (unfinished) {
        const ByteString file_size = hex("3A 04 00 00"), image_size = hex("04 00 00 00");
        std::copy(file_size.begin(), file_size.end(), bytes.begin() + 2);
        std::copy(image_size.begin(), image_size.end(), bytes.begin() + 34);
    }
    bytes.resize(limit);
    return bytes;
}

bool under_runner() { return std::getenv("PIXFORM_TEST_RUNNER") != nullptr; }

// As expect_folder, for a folder of SLP00777.SLP and bitmaps of many KB:
// their sizes, and whether their bytes are the same, rather than every
// byte in hexadecimal.
void expect_large_folder(const ScratchDir& dir, const test::RunResult& r, const std::string& console,
                         const Files& files)
{
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console);
    std::vector<std::string> names = {"SLP00777.SLP"};
    for (const auto& file : files) names.push_back(file.first);
    EXPECT_EQ(dir.listing(), sorted(names));
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        if (!test::exists(dir / file.first)) continue;  // the listing check has failed
        const ByteString written = test::read_file(dir / file.first);
        EXPECT_EQ(written.size(), file.second.size());
        EXPECT_TRUE(written == file.second) << "the bytes differ";
    }
}

// A row of Fill commands of at most 255 pixels each, then its end.
std::string fill_row(int width, uint8_t colour)
{
    std::string commands;
    char fill[16];
    for (int left = width; left > 0; left -= 255) {
        std::snprintf(fill, sizeof fill, "07 %02X %02X ", left < 255 ? left : 255, colour);
        commands += fill;
    }
    return commands + "0F";
}

// /X of `slp` as SLP00777.SLP with player 8, with the decoding on a thread
// of its own and on one core: alike, the console's lines and every file.
void expect_extraction_on_all_cores_and_one(const ByteString& slp, const std::string& console,
                                            const Files& expected)
{
    for (bool one_core : {false, true}) {
        SCOPED_TRACE(one_core ? "one core" : "all cores");
        ScratchDir dir;
        test::write_file(dir / "SLP00777.SLP", slp);
        const test::RunResult r =
            test::run_pixform_with_size_limit(dir.path(), {"/X", "SLP00777", "/P8"}, 0, one_core);
        expect_large_folder(dir, r, console, expected);
    }
}

// A failure at frame k, into a fresh folder and over an earlier extraction,
// with the decoding on a thread of its own and on one core: a write that
// fails (a file-size limit just below frame k's bitmaps) or a row that fails
// (frame k's bottom row). The frames before k are complete; frame k has its
// centre file and, where new, its bitmaps as far as they got, where earlier,
// the earlier ones whole; nothing of the frames after it; the lines are those
// up to the failure, then the trap.
TEST(Extract, FailureAtEachFrameLeavesTheFramesBeforeItAndNothingAfter)
{
    if (under_runner()) GTEST_SKIP() << "file-size limits and core affinity are set for POSIX processes";
    const int COUNT = 5, REJECTED = 3;
    for (bool failing_row : {false, true}) {
        for (bool earlier : {false, true}) {
            for (bool one_core : {false, true}) {
                for (int k = 1; k <= COUNT + 1; ++k) {
                    if (k == REJECTED) continue;
                    SCOPED_TRACE(std::string(failing_row ? "failing row" : "failing write") +
                                 (earlier ? ", over earlier files" : ", fresh folder") +
                                 (one_core ? ", one core" : ", all cores") + ", frame " + std::to_string(k));
                    const ByteString slp = growing_file(COUNT, REJECTED, failing_row ? k : 0);
                    ScratchDir dir;
                    test::write_file(dir / "SLP00777.SLP", slp);
                    Files expected = {{"SLP00777.SLP", slp}};
                    for (int j = 1; j <= COUNT; ++j) {
                        if (j == REJECTED) continue;
                        const Files frame = growing_frame_files(j);
                        for (const auto& file : frame) {
                            if (earlier) test::write_file(dir / file.first, "earlier " + file.first);
                        }
                        for (size_t i = 0; i < frame.size(); ++i) {
                            ByteString bytes = frame[i].second;
                            if (j > k || (j == k && i > 0)) {  // not reached, or the failing frame's bitmaps
                                if (earlier)
                                    bytes = test::as_bytes("earlier " + frame[i].first);
                                else if (j > k)
                                    continue;
                                else if (failing_row)  // the header, the rows not begun
                                    bytes = cut_at_limit(bytes, true, 1078);
                                else
                                    bytes = cut_at_limit(bytes, i == 2, size_t(1078 + 4 * k - 1));
                            }
                            expected.push_back({frame[i].first, bytes});
                        }
                    }
                    const uint64_t limit = failing_row || k > COUNT ? 0 : uint64_t(1078 + 4 * k - 1);
                    const test::RunResult r = test::run_pixform_with_size_limit(
                        dir.path(), {"/X", "SLP00777", "/P8"}, limit, one_core);
                    expect_folder(dir, r,
                                  "Processing 5 images from SLP00777.SLP\r\n" +
                                      std::string(k > REJECTED ? "No Image number 3 \r\n" : "") +
                                      (k <= COUNT ? UNEXPECTED : FINISHED),
                                  expected);
                }
            }
        }
    }
}

// Frames of many sizes, several times more bytes than the decoder thread
// holds ahead, and every eighth one larger than the 256 KiB a bitmap that
// goes out in one write: every file as the formats give it, with the
// decoding on a thread of its own and on one core. Then a row that fails
// in the second piece of a large frame (frame 24): the frames before it
// whole, its centre file, its bitmaps with the sizes its whole rows give and
// the 260 rows decoded before the failing one, nothing after; alike on both.
TEST(Extract, FramesOfManySizesComeOutWholeWithAndWithoutTheDecoderThread)
{
    if (under_runner()) GTEST_SKIP() << "core affinity is set for POSIX processes";
    const int COUNT = 60, FAILING = 24, ROWS_BEFORE_FAILURE = 260;
    struct Size {
        int width, height;
    };
    auto size_of = [](int j) {
        return j % 8 == 0 ? Size{1024, 300} : Size{20 + (j * 37) % 150, 10 + (j * 53) % 120};
    };
    auto colour_of = [](int j) { return uint8_t(0x10 + j); };
    for (bool failing : {false, true}) {
        std::vector<test::SlpFrame> frames;
        Files expected;
        for (int j = 1; j <= COUNT; ++j) {
            const Size size = size_of(j);
            test::SlpFrame frame{size.width, size.height, j, 2 * j, {}};
            for (int r = 0; r < size.height; ++r) {
                const bool fails = failing && j == FAILING && r == size.height - 1 - ROWS_BEFORE_FAILURE;
                frame.rows.push_back({0, 0, fails ? "1A 90 0F" : fill_row(size.width, colour_of(j))});
            }
            frames.push_back(frame);
            if (failing && j > FAILING) continue;
            const size_t stride = size_t(size.width + 3) / 4 * 4;
            ByteString image_row(stride, 0), mask_row(stride, 0);
            std::fill(image_row.begin(), image_row.begin() + size.width, colour_of(j));
            std::fill(mask_row.begin(), mask_row.begin() + size.width, 0xFF);
            ByteString image_rows, mask_rows;
            for (int r = 0; r < size.height; ++r) {
                test::append(image_rows, image_row);
                test::append(mask_rows, mask_row);
            }
            ByteString image = test::frame_bitmap(size.width, size.height, image_rows);
            ByteString mask = test::frame_bitmap(size.width, size.height, mask_rows);
            if (failing && j == FAILING) {  // the header of the whole frame, the rows before the failure
                image.resize(1078 + ROWS_BEFORE_FAILURE * stride);
                mask.resize(1078 + ROWS_BEFORE_FAILURE * stride);
            }
            char stem[16];
            std::snprintf(stem, sizeof stem, "00777%02X", j);
            const std::string centre = " " + std::to_string(j) + " , " + std::to_string(2 * j) + " \r\n";
            expected.push_back({std::string("C") + stem + ".TXT", test::as_bytes(centre)});
            expected.push_back({std::string("G") + stem + ".BMP", image});
            expected.push_back({std::string("S") + stem + ".BMP", mask});
        }
        SCOPED_TRACE(failing ? "a row failing in frame 24" : "every frame whole");
        expect_extraction_on_all_cores_and_one(
            test::slp_of(frames),
            "Processing 60 images from SLP00777.SLP\r\n" + (failing ? UNEXPECTED : FINISHED), expected);
    }
}

// One large frame, decoded in pieces of 256 KiB a bitmap, on all cores and
// on one: every row where the format puts it, or, after a row that fails,
// the rows before it and no more. A frame of more than 2 MiB a bitmap goes
// in nine pieces through two places of the decoder thread's rings; one of
// four pieces is decoded on the calling thread. Rows longer or shorter
// than the width end a piece elsewhere than rows of the width would, and
// the header's sizes are mended at the end.
TEST(Extract, OneFrameOfManyPiecesComesOutWholeOrAsFarAsItsFailingRow)
{
    if (under_runner()) GTEST_SKIP() << "core affinity is set for POSIX processes";
    struct Case {
        const char* what;
        int width, height;
        int rows_before_failure;  // -1: no row fails
        int odd_from, odd_to;     // rows, counted from the bottom, of width + `odd` pixels
        int odd;
    };
    const Case cases[] = {
        {"nine pieces, whole", 1600, 1400, -1, 0, 0, 0},
        {"nine pieces, a row failing in the sixth", 1600, 1400, 1200, 0, 0, 0},
        {"four pieces, a row failing in the first", 1024, 900, 100, 0, 0, 0},
        {"four pieces, longer rows in the third", 1024, 900, -1, 600, 620, 64},
        {"four pieces, shorter rows in the first", 1024, 900, -1, 10, 40, -5},
        {"four pieces, longer rows in the second, a row failing in the last", 1024, 900, 880, 300, 330, 40},
    };
    auto colour_of = [](int r) { return uint8_t(r * 7 + 3); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto width_of = [&c](int from_bottom) {
            return from_bottom >= c.odd_from && from_bottom < c.odd_to ? c.width + c.odd : c.width;
        };
        test::SlpFrame frame{c.width, c.height, 5, -6, {}};
        ByteString image_rows, mask_rows;
        for (int r = 0; r < c.height; ++r) {  // top row first, as the file holds them
            const int from_bottom = c.height - 1 - r;
            const int width = width_of(from_bottom);
            const bool fails = from_bottom == c.rows_before_failure;
            frame.rows.push_back({0, 0, fails ? "1A 90 0F" : fill_row(width, colour_of(r))});
        }
        for (int r = c.height - 1; r >= 0; --r) {  // bottom row first, as the bitmaps hold them
            const int from_bottom = c.height - 1 - r;
            if (from_bottom == c.rows_before_failure) break;
            const int width = width_of(from_bottom);
            const size_t stride = size_t(width + 3) / 4 * 4;
            ByteString image_row(stride, 0), mask_row(stride, 0);
            std::fill(image_row.begin(), image_row.begin() + width, colour_of(r));
            std::fill(mask_row.begin(), mask_row.begin() + width, 0xFF);
            test::append(image_rows, image_row);
            test::append(mask_rows, mask_row);
        }
        ByteString image, mask;
        if (c.rows_before_failure < 0) {  // the header gives the sizes of the rows as they came out
            image = test::frame_bitmap(c.width, c.height, image_rows);
            mask = test::frame_bitmap(c.width, c.height, mask_rows);
        } else {  // the header of the whole frame as rows of its width give it, then the rows made;
                  // from a failure in the first piece, nothing was written but the rows: the header's
                  // sizes are those of the template
            const size_t stride = size_t(c.width + 3) / 4 * 4;
            const bool in_first_piece = 1078 + size_t(c.rows_before_failure) * stride < 256 * 1024;
            image = test::frame_bitmap(c.width, c.height, ByteString(size_t(c.height) * stride, 0));
            image.resize(1078);
            if (in_first_piece) image = cut_at_limit(image, true, 1078);
            mask = image;
            test::append(image, image_rows);
            test::append(mask, mask_rows);
        }
        const Files expected{
            {"C0077701.TXT", test::as_bytes(" 5 ,-6 \r\n")}, {"G0077701.BMP", image}, {"S0077701.BMP", mask}};
        expect_extraction_on_all_cores_and_one(
            test::slp_of({frame}),
            "Processing 1 images from SLP00777.SLP\r\n" + (c.rows_before_failure < 0 ? FINISHED : UNEXPECTED),
            expected);
    }
}

// Under limits of the address space from 2 to 20 MiB: wherever /X of 40
// frames on one core finishes, the run on all cores (where a decoder
// thread works ahead) finishes too, with the same lines and files: under
// such a limit the frames are made on the calling thread alone, as a
// second thread's stack and rings, once taken, stay taken. (Where memory
// runs out on one core, the two may fail at different points.)
TEST(Extract, UnderATightAddressSpaceAllCoresFinishWhereOneCoreDoes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot start inside 20 MiB";
#endif
    if (under_runner()) GTEST_SKIP() << "the limit is a POSIX one";
    std::vector<test::SlpFrame> frames;
    for (int j = 1; j <= 40; ++j) {
        frames.push_back(test::SlpFrame{60 + j, 50, j, j, {}});
        for (int r = 0; r < 50; ++r) frames.back().rows.push_back({0, 0, fill_row(60 + j, uint8_t(j))});
    }
    const ByteString slp = test::slp_of(frames);
    int finished = 0;
    for (uint64_t kib = 2048; kib <= 20480; kib += 512) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        ScratchDir all, one;
        test::write_file(all / "SLP00777.SLP", slp);
        test::write_file(one / "SLP00777.SLP", slp);
        const test::RunResult on_one =
            test::run_pixform_within(one.path(), kib << 10, {"/X", "SLP00777"}, true);
        if (on_one.out != "Processing 40 images from SLP00777.SLP\r\n" + FINISHED) continue;
        ++finished;
        const test::RunResult on_all =
            test::run_pixform_within(all.path(), kib << 10, {"/X", "SLP00777"}, false);
        EXPECT_EQ(on_all.status, on_one.status);
        EXPECT_EQ(on_all.out, on_one.out);
        ASSERT_EQ(all.listing(), one.listing());
        for (const std::string& name : all.listing())
            EXPECT_TRUE(test::read_file(all / name) == test::read_file(one / name)) << name;
    }
    EXPECT_GT(finished, 20);  // the frames came out whole under most of the limits
}

// A file of about 2.3 MB in colour lists, which the export reads on in
// parts as its frames need them, so that rows and the frames' tables lie
// across the ends of parts, every other frame has its command offsets
// behind its rows, 180 KB after its outline table, and every third frame
// holds its rows bottom row first, so that the row above the one decoded
// lies behind it: every frame as the rows give it, on all cores and on one
// (where the file is read whole first).
// The file is cut short in the last frame's bottom row, the first of its
// rows decoded: the colours that the file no longer holds are 0, and the
// row ends with the file.
TEST(Extract, AFileReadOnInPartsGivesTheFramesOfTheWholeFile)
{
    const int COUNT = 13, WIDTH = 600, HEIGHT = 300, CUT = 100;
    auto colour = [](int j, int r, int x) { return uint8_t(j * 7 + r * 3 + x); };
    ByteString slp;
    slp_header(slp, COUNT);
    ByteString blocks;
    for (int j = 1; j <= COUNT; ++j) {
        const bool offsets_behind = j % 2 == 0;
        const int32_t outline = int32_t(32 + 32 * COUNT + blocks.size());
        const int32_t row_bytes = 2 + WIDTH + 1;  // LargeCopy of 0x258 = 600 colours, EndOfRow
        const int32_t rows_at = outline + 4 * HEIGHT + (offsets_behind ? 0 : 4 * HEIGHT);
        const int32_t offsets = offsets_behind ? rows_at + row_bytes * HEIGHT : outline + 4 * HEIGHT;
        i32(slp, offsets);  // +0 command_table_offset
        i32(slp, outline);  // +4 outline_table_offset
        i32(slp, 0);        // +8 palette_offset
        i32(slp, 0);        // +12 properties
        i32(slp, WIDTH);    // +16 width
        i32(slp, HEIGHT);   // +20 height
        i32(slp, j);        // +24 center_x
        i32(slp, -j);       // +28 center_y
        ByteString offset_table;
        const bool bottom_first = j % 3 == 0;
        auto stored = [&](int r) { return bottom_first ? HEIGHT - 1 - r : r; };  // a row's place, and back
        for (int r = 0; r < HEIGHT; ++r) i32(offset_table, rows_at + row_bytes * stored(r));
        for (int r = 0; r < HEIGHT; ++r) i32(blocks, 0);  // no paddings
        if (!offsets_behind) test::append(blocks, offset_table);
        for (int s = 0; s < HEIGHT; ++s) {
            put(blocks, "22 58");
            for (int x = 0; x < WIDTH; ++x) blocks.push_back(colour(j, stored(s), x));
            put(blocks, "0F");
        }
        if (offsets_behind) test::append(blocks, offset_table);
    }
    test::append(slp, blocks);
    ASSERT_GT(slp.size(), size_t(2300000));
    slp.resize(slp.size() - CUT);  // the last row stored: the last frame's bottom one, without its end
    Files expected;
    for (int j = 1; j <= COUNT; ++j) {
        ByteString image_rows, mask_rows;
        for (int r = HEIGHT - 1; r >= 0; --r) {  // bottom row first
            for (int x = 0; x < WIDTH; ++x) {
                const bool cut = j == COUNT && r == HEIGHT - 1 && x >= WIDTH - (CUT - 1);
                image_rows.push_back(cut ? 0 : colour(j, r, x));
                mask_rows.push_back(0xFF);
            }
        }
        char stem[16];
        std::snprintf(stem, sizeof stem, "00777%02X", j);
        const std::string centre = " " + std::to_string(j) + " ,-" + std::to_string(j) + " \r\n";
        expected.push_back({std::string("C") + stem + ".TXT", test::as_bytes(centre)});
        expected.push_back({std::string("G") + stem + ".BMP", test::frame_bitmap(WIDTH, HEIGHT, image_rows)});
        expected.push_back({std::string("S") + stem + ".BMP", test::frame_bitmap(WIDTH, HEIGHT, mask_rows)});
    }
    for (bool one_core : {false, true}) {
        SCOPED_TRACE(one_core ? "one core" : "all cores");
        ScratchDir dir;
        test::write_file(dir / "SLP00777.SLP", slp);
        const test::RunResult r =
            test::run_pixform_with_size_limit(dir.path(), {"/X", "SLP00777"}, 0, one_core);
        expect_large_folder(dir, r, "Processing 13 images from SLP00777.SLP\r\n" + FINISHED, expected);
    }
}

// A large first frame, decoded on the calling thread while the decoder
// thread has long finished the two small frames behind it: the first frame
// comes out whole, every byte from the file, none from memory that the
// decoder's end gave back.
TEST(Extract, ALargeFirstFrameOutlastsTheDecoderThread)
{
    const int WIDTH = 1000, HEIGHT = 600;
    auto colour = [](int r, int x) { return uint8_t(r * 5 + x); };
    std::vector<test::SlpFrame> frames(3);
    frames[0] = {WIDTH, HEIGHT, 1, 1, {}};
    for (int r = 0; r < HEIGHT; ++r) {
        std::string commands = "32 E8";  // LargeCopy of 0x3E8 = 1000 colours
        char byte[4];
        for (int x = 0; x < WIDTH; ++x) {
            std::snprintf(byte, sizeof byte, " %02X", colour(r, x));
            commands += byte;
        }
        frames[0].rows.push_back({0, 0, commands + " 0F"});
    }
    for (int j = 2; j <= 3; ++j) frames[j - 1] = {4, 2, j, j, {{0, 0, "47 30 0F"}, {0, 0, "47 31 0F"}}};
    const ByteString slp = test::slp_of(frames);
    ByteString image_rows, mask_rows;
    for (int r = HEIGHT - 1; r >= 0; --r) {  // bottom row first
        for (int x = 0; x < WIDTH; ++x) {
            image_rows.push_back(colour(r, x));
            mask_rows.push_back(0xFF);
        }
    }
    ScratchDir dir;
    test::write_file(dir / "SLP00777.SLP", slp);
    const test::RunResult r = test::run_pixform(dir.path(), {"/X", "SLP00777"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 3 images from SLP00777.SLP\r\n" + FINISHED);
    EXPECT_TRUE(test::read_file(dir / "G0077701.BMP") == test::frame_bitmap(WIDTH, HEIGHT, image_rows));
    EXPECT_TRUE(test::read_file(dir / "S0077701.BMP") == test::frame_bitmap(WIDTH, HEIGHT, mask_rows));
    for (const char* name : {"G0077702.BMP", "G0077703.BMP"})
        EXPECT_EQ(to_hex(test::read_file(dir / name)), to_hex(bitmap(4, 2, "31 31 31 31 30 30 30 30")));
}

// A failure inside a frame's rows (a player colour past 255 with /P8) over
// an earlier extraction, on every host: the centre file, written before the
// rows, is new; both bitmaps stay as they were and nothing is left beside
// them. In a fresh folder the bitmaps hold their header, as far as they got.
TEST(Extract, FailureInsideAFrameLeavesEarlierBitmapsWhole)
{
    ByteString f;
    slp_header(f, 1);
    i32(f, 68);          // +0 command_table_offset
    i32(f, 64);          // +4 outline_table_offset
    i32(f, 0);           // +8 palette_offset
    i32(f, 0);           // +12 properties
    i32(f, 1);           // +16 width
    i32(f, 1);           // +20 height
    i32(f, 2);           // +24 center_x
    i32(f, -1);          // +28 center_y
    i16(f, 0);           // row 0 left_padding
    i16(f, 0);           // row 0 right_padding
    i32(f, 72);          // row 0 commands
    put(f, "1A 90 0F");  // PlayerFill of 1, colour 0x90: 0x90 + 128 is no palette index
    const ByteString header_only = [] {
        ByteString b = bitmap(1, 1, "00 00 00 00");  // the sizes the header has before the rows are done
        b.resize(1078);
        return b;
    }();
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over earlier files" : "fresh folder");
        ScratchDir dir;
        test::write_file(dir / "SLP00123.SLP", f);
        if (earlier) {
            test::write_file(dir / "C0012301.TXT", "earlier C");
            test::write_file(dir / "g0012301.bmp", "earlier G");  // found without regard to case
            test::write_file(dir / "S0012301.BMP", "earlier S");
        }
        const test::RunResult r = run_pixform(dir.path(), {"/X", "SLP00123", "/P8"});
        expect_folder(
            dir, r, "Processing 1 images from SLP00123.SLP\r\n" + UNEXPECTED,
            {{"SLP00123.SLP", f},
             {"C0012301.TXT", hex(CENTRE_2_MINUS_1)},
             {earlier ? "g0012301.bmp" : "G0012301.BMP", earlier ? test::as_bytes("earlier G") : header_only},
             {"S0012301.BMP", earlier ? test::as_bytes("earlier S") : header_only}});
    }
}

// Names that are symbolic links: the new file goes beside the link's target
// (in its own folder) and replaces it, so the link stays a link. A write that
// fails leaves the target whole and nothing beside it; a link to a device
// that is no plain file (a full disk) is written in place and fails there.
TEST(Extract, SymbolicLinksAreReplacedThroughTheirTargets)
{
    if (under_runner()) GTEST_SKIP() << "Windows has no POSIX symbolic links";
    struct Case {
        const char* name;
        uint64_t limit;  // 0: none
        std::string console;
        bool replaced;
    };
    const Case cases[] = {
        {"replaced", 0, "Processing 1 images from SLP00123.SLP\r\n" + FINISHED, true},
        {"failed write", 1100, "Processing 1 images from SLP00123.SLP\r\n" + UNEXPECTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        test::write_file(dir / "SLP00123.SLP", one_frame_file());
        test::make_dir(dir / "art");
        test::write_file(dir / "art/frame.bmp", "earlier G");
        ASSERT_EQ(::symlink("art/frame.bmp", (dir / "G0012301.BMP").c_str()), 0);
        const test::RunResult r =
            c.limit ? test::run_pixform_with_size_limit(dir.path(), {"/X", "SLP00123"}, c.limit)
                    : run_pixform(dir.path(), {"/X", "SLP00123"});
        EXPECT_EQ(r.out, c.console);
        struct stat st;
        ASSERT_EQ(::lstat((dir / "G0012301.BMP").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(to_hex(test::read_file(dir / "art/frame.bmp")),
                  to_hex(c.replaced ? bitmap(5, 3, G_ROWS) : test::as_bytes("earlier G")));
        EXPECT_EQ(test::files_in(dir / "art"), std::vector<std::string>{"frame.bmp"});
        EXPECT_EQ(test::files_in(dir.path()),
                  (std::vector<std::string>{"C0012301.TXT", "G0012301.BMP", "S0012301.BMP", "SLP00123.SLP"}));
    }
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    ASSERT_EQ(::symlink("/dev/full", (dir / "G0012301.BMP").c_str()), 0);
    EXPECT_EQ(run_pixform(dir.path(), {"/X", "SLP00123"}).out,
              "Processing 1 images from SLP00123.SLP\r\n" + UNEXPECTED);
    EXPECT_EQ(test::files_in(dir.path()),
              (std::vector<std::string>{"C0012301.TXT", "G0012301.BMP", "S0012301.BMP", "SLP00123.SLP"}));
}

// A file with a second hard link is written in place: both names show the
// new bytes.
TEST(Extract, HardLinkedFileIsWrittenInPlace)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    test::write_file(dir / "G0012301.BMP", "earlier G");
    ASSERT_EQ(::link((dir / "G0012301.BMP").c_str(), (dir / "KEEP.BMP").c_str()), 0);
    expect_run(dir, {"/X", "SLP00123"}, "Processing 1 images from SLP00123.SLP\r\n" + FINISHED,
               {{"C0012301.TXT", hex(CENTRE_2_MINUS_1)}, {"S0012301.BMP", bitmap(5, 3, S_ROWS)}});
    EXPECT_EQ(to_hex(test::read_file(dir / "G0012301.BMP")), to_hex(bitmap(5, 3, G_ROWS)));
    EXPECT_EQ(to_hex(test::read_file(dir / "KEEP.BMP")), to_hex(bitmap(5, 3, G_ROWS)));
}

TEST(Extract, MissingOutFolderIsAnUnexpectedError)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    expect_run(dir, {"/X", "SLP00123", "/OMISSING"}, "Processing 1 images from SLP00123.SLP\r\n" + UNEXPECTED,
               {});
}

TEST(Extract, MaskThatCannotBeCreatedLeavesTheImageEmpty)
{
    // Both bitmaps are created before either gets its header: a folder in the
    // mask's place fails the run with the centre file written and the image
    // bitmap created but still empty.
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    test::make_dir(dir / "S0012301.BMP");
    expect_run(dir, {"/X", "SLP00123"}, "Processing 1 images from SLP00123.SLP\r\n" + UNEXPECTED,
               {{"C0012301.TXT", hex(CENTRE_2_MINUS_1)}, {"G0012301.BMP", {}}});
}

TEST(Extract, FrameZeroReadsTheHeaderAndFails)
{
    // Frame 0's record is the header: its width field holds "shap".
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", one_frame_file());
    expect_run(dir, {"/E0", "SLP00123"}, "Processing image 0 of  1 from SLP00123.SLP\r\n" + UNEXPECTED, {});
}

TEST(Extract, CentreFloorMarksNoFrame)
{
    ByteString f;
    slp_header(f, 3);
    centre_only_record(f, -2100000000, 0);            // frame 1: center_x at the floor
    centre_only_record(f, 0, -2100000000);            // frame 2: center_y at the floor
    centre_only_record(f, -2099999999, -2099999999);  // frame 3: one above, exported
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", f);
    expect_run(dir, {"/X", "SLP00123"},
               "Processing 3 images from SLP00123.SLP\r\n"
               "No Image number 1 \r\n"
               "No Image number 2 \r\n" +
                   FINISHED,
               empty_frame_files("0012303",
                                 "2D 32 30 39 39 39 39 39 39 39 39 20 2C"  // "-2099999999 ,"
                                 "2D 32 30 39 39 39 39 39 39 39 39 20 0D 0A"));
}

TEST(Extract, SilentRunsPrintNothingAndStillWrite)
{
    ByteString floor_file;
    slp_header(floor_file, 2);
    centre_only_record(floor_file, -2100000000, 0);  // frame 1: rejected, silently
    centre_only_record(floor_file, 3, 4);            // frame 2: exported
    struct Case {
        const char* name;
        ByteString slp;
        std::vector<std::string> args;
        Files files;
    };
    const Case cases[] = {
        {"all frames", one_frame_file(), {"/X", "SLP00123", "/S"}, five_by_three_files("0012301")},
        {"one frame", one_frame_file(), {"/S", "/E1", "SLP00123"}, five_by_three_files("0012301")},
        {"rejected frame",
         floor_file,
         {"/X", "SLP00123", "/S"},
         empty_frame_files("0012302", "20 33 20 2C 20 34 20 0D 0A")},
        {"failure", one_frame_file(), {"/X", "SLP00123", "/S", "/OMISSING"}, {}},
        {"missing file", one_frame_file(), {"/X", "NOPE", "/S"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        test::write_file(dir / "SLP00123.SLP", c.slp);
        expect_run(dir, c.args, "", c.files);
    }
}

TEST(Extract, FileNotFound)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"missing file", {"/X", "NOPE"}},
        {"empty file", {"/X", "EMPTY"}},
        {"no name looks for .SLP", {"/X"}},
        {"one frame of a missing file", {"/E3", "NOPE.SLP"}},
        {"list of an empty file", {"/L", "EMPTY.SLP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        test::write_file(dir / "EMPTY.SLP", ByteString());
        expect_run(dir, c.args, "File not found!\r\n", {});
        EXPECT_TRUE(test::read_file(dir / "EMPTY.SLP").empty());
    }
}

// The SLP file looked up for /L, /X and /Ex: what each kind of entry of the
// name gives. Only a missing or empty file is "File not found!"; a folder of
// the name, or a folder on the way that does not exist, goes to the trap.
TEST(Extract, EveryKindOfEntryNamedAsTheSlpFile)
{
    const std::string NOT_FOUND = "File not found!\r\n";
    struct Case {
        const char* name;
        const char* slp;  // slot 2 as typed
        bool posix_only;  // links and pipes, which a Windows build under wine does not see alike
        std::string out;
    };
    const Case cases[] = {
        {"missing file", "NOPE", false, NOT_FOUND},
        {"empty file", "EMPTY", false, NOT_FOUND},
        {"folder of the name", "FOLDER", false, UNEXPECTED},
        {"folder on the way missing", "NOWHERE\\ONE", false, UNEXPECTED},
        {"file on the way taken for a folder", "EMPTY.SLP\\ONE", false, UNEXPECTED},
        {"file on the way found by case", "PLAIN\\ONE", false, UNEXPECTED},
        {"missing file in a folder found by case", "SUB\\NOPE", false, NOT_FOUND},
        {"link to nothing", "DANGLING", true, NOT_FOUND},
        {"link to itself", "LOOP", true, NOT_FOUND},
        {"named pipe (no length)", "PIPE", true, NOT_FOUND},
        {"socket (no length, does not open)", "SOCKET", true, NOT_FOUND},
    };
    const bool windows = std::getenv("PIXFORM_TEST_RUNNER") != nullptr;
    for (const Case& c : cases) {
        if (c.posix_only && windows) continue;
        for (const char* command : {"/L", "/X", "/E1"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            ScratchDir dir;
            test::write_file(dir / "EMPTY.SLP", ByteString());
            test::write_file(dir / "plain", one_frame_file());
            test::make_dir(dir / "FOLDER.SLP");
            test::make_dir(dir / "sub");
            test::write_file(dir / "sub/one.slp", one_frame_file());
            if (!windows) {
                ASSERT_EQ(::symlink("GONE.SLP", (dir / "DANGLING.SLP").c_str()), 0);
                ASSERT_EQ(::symlink("LOOP.SLP", (dir / "LOOP.SLP").c_str()), 0);
                ASSERT_EQ(::mkfifo((dir / "PIPE.SLP").c_str(), 0644), 0);
                test::bind_socket(dir / "SOCKET.SLP");
            }
            expect_run(dir, {command, c.slp}, c.out, {});
        }
    }
}

TEST(Extract, NegativeFrameCountExportsNothing)
{
    ByteString f;
    slp_header(f, -3);
    ScratchDir dir;
    test::write_file(dir / "NEG.SLP", f);
    expect_run(dir, {"/X", "NEG"}, "Processing-3 images from NEG.SLP\r\n" + FINISHED, {});
}

TEST(Extract, LongShortNameStartsItsOwnLine)
{
    // "Processing 1 images from " ends at column 25; 25 + 60 passes column 80.
    const std::string name = "LONGNAME" + std::string(48, 'X') + ".SLP";
    ASSERT_EQ(name.size(), 60u);
    ScratchDir dir;
    test::write_file(dir / name, one_frame_file());
    expect_run(dir, {"/X", name}, "Processing 1 images from \r\n" + name + "\r\n" + FINISHED,
               five_by_three_files("GNAME01"));
}

// /L.

std::string spaces(int n) { return std::string(size_t(n), ' '); }

const std::string LIST_HEAD = "Img #" + spaces(9) + "X Size" + spaces(8) + "Y Size" + spaces(8) + "X Center" +
                              spaces(6) + "YCenter\r\n" + "-----" + spaces(9) + "------" + spaces(8) +
                              "------" + spaces(8) + "--------" + spaces(6) + "-------\r\n";

TEST(List, TableWithNegativeValues)
{
    ByteString f;
    slp_header(f, 2);
    five_by_three_record(f, 96);
    i32(f, 0);          // frame 2 +0 command_table_offset
    i32(f, 0);          // +4 outline_table_offset
    i32(f, 0);          // +8 palette_offset
    i32(f, 0);          // +12 properties
    i32(f, 1234567);    // +16 width
    i32(f, 0);          // +20 height
    i32(f, -7);         // +24 center_x
    i32(f, INT32_MIN);  // +28 center_y, a 12-byte item
    five_by_three_block(f);
    ScratchDir dir;
    test::write_file(dir / "SLP00123.SLP", f);
    expect_run(dir, {"/L", "SLP00123"},
               LIST_HEAD +  //
                   " 1 " + spaces(11) + " 5 " + spaces(11) + " 3 " + spaces(11) + " 2 " + spaces(11) +
                   "-1 \r\n" + " 2 " + spaces(11) + " 1234567 " + spaces(5) + " 0 " + spaces(11) + "-7 " +
                   spaces(11) + "-2147483648 \r\n",
               {});
}

// The one frame of one_frame_file, as /L lists it.
const std::string ONE_FRAME_ROW =
    " 1 " + spaces(11) + " 5 " + spaces(11) + " 3 " + spaces(11) + " 2 " + spaces(11) + "-1 \r\n";

TEST(List, SlpFileFoundByEveryPath)
{
    struct Case {
        const char* name;
        const char* slp;
        bool posix_only;
    };
    const Case cases[] = {
        {"name as stored", "EXACT", false},
        {"stored in lower case", "LOWER", false},
        {"folder and name in lower case", "SUB\\ONE", false},
        {"through the parent folder", "SUB\\..\\EXACT", false},
        {"link to a file", "LINKED", true},
        {"link to a folder, found by case", "LINKDIR\\ONE", true},
    };
    const bool windows = std::getenv("PIXFORM_TEST_RUNNER") != nullptr;
    for (const Case& c : cases) {
        if (c.posix_only && windows) continue;
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        test::write_file(dir / "EXACT.SLP", one_frame_file());
        test::write_file(dir / "lower.slp", one_frame_file());
        test::make_dir(dir / "sub");
        test::write_file(dir / "sub/one.slp", one_frame_file());
        if (!windows) {
            ASSERT_EQ(::symlink("sub/one.slp", (dir / "LINKED.SLP").c_str()), 0);
            ASSERT_EQ(::symlink("sub", (dir / "linkdir").c_str()), 0);
        }
        expect_run(dir, {"/L", c.slp}, LIST_HEAD + ONE_FRAME_ROW, {});
    }
}

// A row as /L prints it from the console's first column: each number its
// sign byte, digits and blank, the first four padded to 14 columns.
std::string list_row(int64_t n, int64_t width, int64_t height, int64_t x, int64_t y)
{
    auto item = [](int64_t v) { return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " "; };
    auto zoned = [&](int64_t v) {
        const std::string text = item(v);
        return text + spaces(int(14 - text.size()));
    };
    return zoned(n) + zoned(width) + zoned(height) + zoned(x) + item(y) + "\r\n";
}

TEST(List, LongTableWholeAndCut)
{
    // 700 frames: the table runs to byte 22,432. Frame n is n wide, n + 1000
    // high, centred at -n, 7. A file cut short lists 0 for every field whose
    // bytes it lacks.
    struct Case {
        const char* name;
        size_t keep;  // bytes of the file kept
    };
    const Case cases[] = {
        {"whole table", 32 * 701},
        {"table and more behind it", 32 * 701 + 100},
        {"cut inside the record of frame 600", 32 * 600 + 20},
        {"cut at 16 KiB", 16384},
        {"cut one byte past it", 16385},
        {"cut behind the header", 32},
        {"cut inside the header, the count still whole", 8},
        {"cut inside the count, its low two bytes kept", 6},
    };
    ByteString full;
    slp_header(full, 700);
    for (int32_t n = 1; n <= 700; ++n) {
        i32(full, 0);         // +0 command_table_offset
        i32(full, 0);         // +4 outline_table_offset
        i32(full, 0);         // +8 palette_offset
        i32(full, 0);         // +12 properties
        i32(full, n);         // +16 width
        i32(full, n + 1000);  // +20 height
        i32(full, -n);        // +24 center_x
        i32(full, 7);         // +28 center_y
    }
    ASSERT_EQ(full.size(), 32u * 701u);
    full.resize(full.size() + 100, 0xEE);  // bytes behind the table, never listed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        test::write_file(dir / "LONG.SLP", ByteString(full.begin(), full.begin() + ptrdiff_t(c.keep)));
        std::string expected = LIST_HEAD;
        for (int64_t n = 1; n <= 700; ++n) {
            // Record n is bytes 32 n to 32 n + 31; a field is there when all
            // of its four bytes are.
            const size_t at = size_t(32 * n);
            auto field = [&](size_t offset, int64_t v) { return at + offset + 4 <= c.keep ? v : 0; };
            expected += list_row(n, field(16, n), field(20, n + 1000), field(24, -n), field(28, 7));
        }
        expect_run(dir, {"/L", "LONG"}, expected, {});
    }
}

TEST(List, SilentListPrintsNothing)
{
    const std::vector<std::string> cases[] = {{"/L", "SLP00123", "/S"}, {"/S", "/L", "NOPE"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1]);
        ScratchDir dir;
        test::write_file(dir / "SLP00123.SLP", one_frame_file());
        expect_run(dir, args, "", {});
    }
}

TEST(List, EightByteFileWithCountTwo)
{
    ScratchDir dir;
    test::write_file(dir / "SHORT.SLP", hex("32 2E 30 4E 02 00 00 00"));  // "2.0N", frame_count 2
    const std::string zeros = " 0 " + spaces(11) + " 0 " + spaces(11) + " 0 " + spaces(11) + " 0 \r\n";
    expect_run(dir, {"/L", "SHORT"}, LIST_HEAD + " 1 " + spaces(11) + zeros + " 2 " + spaces(11) + zeros, {});
}

TEST(List, CountZeroPrintsOnlyTheHeadings)
{
    ScratchDir dir;
    test::write_file(dir / "NONE.SLP", hex("32 2E 30 4E 00 00 00 00"));
    expect_run(dir, {"/L", "NONE"}, LIST_HEAD, {});
}

TEST(List, CountAbove32767StopsAtTheLastFrameNumber)
{
    ScratchDir dir;
    test::write_file(dir / "MANY.SLP", hex("32 2E 30 4E 40 9C 00 00"));  // frame_count 40000
    const test::RunResult r = run_pixform(dir.path(), {"/L", "MANY"});
    EXPECT_EQ(r.status, 0);
    // Two heading lines of 65 bytes, then 32767 rows of four 14-column zones,
    // " 0 " and CR LF: 61 bytes each.
    EXPECT_EQ(r.out.size(), 65u + 65u + 32767u * 61u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 32767);
    EXPECT_EQ(r.out.substr(0, LIST_HEAD.size()), LIST_HEAD);
    const std::string zeros = " 0 " + spaces(11) + " 0 " + spaces(11) + " 0 " + spaces(11) + " 0 \r\n";
    EXPECT_EQ(r.out.substr(LIST_HEAD.size(), 61), " 1 " + spaces(11) + zeros);
    EXPECT_EQ(r.out.substr(r.out.size() - 61), " 32767 " + spaces(7) + zeros);
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"MANY.SLP"});
}

}  // namespace
}  // namespace pixform
