// /B run as a program in a scratch folder: bitmaps, masks, centre files and
// list files written byte by byte, the whole SLP file compared with bytes
// worked out by hand, standard output compared exactly, and the folder's
// listing compared before and after (only the SLP file may appear).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {
namespace {

ByteString slp_header(int32_t count)
{
    return cat({hex("32 2E 30 4E"),  // "2.0N"
                le32(count),
                hex("52 47 45 20 52 4C 45 20 73 68 61 70 65 20 66 69 6C 65"),  // "RGE RLE shape file"
                hex("00 00 00 00 00 00")});
}

ByteString record(int32_t command_table, int32_t outline_table, int32_t width, int32_t height, int32_t cx,
                  int32_t cy)
{
    return cat({le32(command_table), le32(outline_table), le32(0), le32(0), le32(width), le32(height),
                le32(cx), le32(cy)});
}

struct InputFile {
    std::string path;  // relative, "/" between folders; a path ending in "/" is a folder
    ByteString bytes;
};
using Files = std::vector<InputFile>;

Files operator+(Files a, const Files& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

InputFile text(const std::string& path, const std::string& content) { return {path, as_bytes(content)}; }
InputFile folder(const std::string& path) { return {path + "/", {}}; }

// Frame A, 3 x 2: top row opaque 5 5 then transparent; bottom row
// transparent, shadow, player colour 0. Centre 1, 2.
// Rows: 27 05 0F (left 0, right 1) and 1B 1A 00 0F (left 1, right 0).
Files frame_a(const std::string& g = "G001.BMP", const std::string& s = "S001.BMP",
              const std::string& c = "C001.TXT")
{
    return {{g, frame_bitmap(3, 2, hex("11 22 33 00  05 05 09 00"))},
            {s, frame_bitmap(3, 2, hex("00 78 10 00  FF FF 00 00"))},
            text(c, " 1 , 2 \r\n")};
}

// Frame A's block when it starts at B: outline table, command offsets
// B + 16 and B + 19, rows.
const char* const A_AT_64 = "00 00 01 00 01 00 00 00  50 00 00 00 53 00 00 00  27 05 0F 1B 1A 00 0F";
const char* const A_AT_96 = "00 00 01 00 01 00 00 00  70 00 00 00 73 00 00 00  27 05 0F 1B 1A 00 0F";

// Frame B, 2 x 1: opaque 7 8. Centre -3, 4. Row: 17 07 17 08 0F.
Files frame_b(const std::string& number = "002")
{
    return {{"G" + number + ".BMP", frame_bitmap(2, 1, hex("07 08 00 00"))},
            {"S" + number + ".BMP", frame_bitmap(2, 1, hex("FF FF 00 00"))},
            text("C" + number + ".TXT", "-3 , 4 \r\n")};
}

const ByteString TWO_FRAMES = cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(123, 119, 2, 1, -3, 4),
                                   hex(A_AT_96),                                       // at 96
                                   hex("00 00 00 00  7F 00 00 00  17 07 17 08 0F")});  // at 119

const ByteString NO_FRAMES = slp_header(0);

const std::string FINISHED = "Finished Processing\r\n";
const std::string UNEXPECTED = "Unexpected error, Sorry!\r\n";

struct BuildCase {
    const char* name;
    Files files;
    std::vector<std::string> args;
    std::string out;
    std::string slp;  // relative path of the output file
    ByteString expected;
};

void check(const BuildCase& c)
{
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    for (const InputFile& f : c.files) {
        if (f.path.back() == '/')
            make_dir(dir / f.path.substr(0, f.path.size() - 1));
        else
            write_file(dir / f.path, f.bytes);
    }
    const std::vector<std::string> before = dir.listing();
    const RunResult r = run_pixform(dir.path(), c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    ASSERT_TRUE(exists(dir / c.slp));
    EXPECT_EQ(to_hex(read_file(dir / c.slp)), to_hex(c.expected));
    std::vector<std::string> after = before;
    if (std::find(after.begin(), after.end(), c.slp) == after.end()) after.push_back(c.slp);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(dir.listing(), after);
    for (const InputFile& f : c.files) {
        if (f.path.back() == '/' || f.path == c.slp) continue;
        EXPECT_EQ(read_file(dir / f.path), f.bytes) << f.path;
    }
}

TEST(Build, WritesFrames)
{
    const BuildCase cases[] = {
        {"no inputs",
         {},
         {"/B", "X"},
         "Processing 0 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         NO_FRAMES},
        {"two frames",
         frame_a() + frame_b(),
         {"/B", "X", "G001", "G002"},
         "Processing 2 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         TWO_FRAMES},
        {"two frames, silent",
         frame_a() + frame_b(),
         {"/B", "X", "G001", "G002", "/S"},
         "",
         "X.SLP",
         TWO_FRAMES},
        {"three frames, one bitmap twice",
         frame_a() + frame_b(),
         {"/B", "X", "G001", "G002.BMP", "G001"},
         "Processing 3 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(3), record(136, 128, 3, 2, 1, 2), record(155, 151, 2, 1, -3, 4),
              record(172, 164, 3, 2, 1, 2),
              hex("00 00 01 00 01 00 00 00  90 00 00 00 93 00 00 00  27 05 0F 1B 1A 00 0F"),     // at 128
              hex("00 00 00 00  9F 00 00 00  17 07 17 08 0F"),                                   // at 151
              hex("00 00 01 00 01 00 00 00  B4 00 00 00 B7 00 00 00  27 05 0F 1B 1A 00 0F")})},  // at 164
        {"empty row between rows",
         {{"G001.BMP", frame_bitmap(2, 3, hex("44 55 00 00  66 77 00 00  01 01 00 00"))},
          {"S001.BMP", frame_bitmap(2, 3, hex("78 00 00 00  00 00 00 00  FF FF 00 00"))},
          text("C001.TXT", " 0 , 0 \r\n")},
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(76, 64, 2, 3, 0, 0),
              hex("00 00 00 00  00 80 00 80  00 00 01 00"),  // outline table at 64
              hex("58 00 00 00  5B 00 00 00  5B 00 00 00"),  // command offsets at 76
              hex("27 01 0F  1B 0F")})},                     // rows 1 and 3 at 88
        {"all-empty frame",
         Files{{"G001.BMP", frame_bitmap(3, 2, hex("01 02 03 00  04 05 06 00"))},
               {"S001.BMP", frame_bitmap(3, 2, hex("00 00 00 00  00 00 00 00"))},
               text("C001.TXT", " 1 , 2 \r\n")} +
             frame_b(),
         {"/B", "X", "G001", "G002"},
         "Processing 2 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(116, 112, 2, 1, -3, 4),
              hex("00 80 00 80 00 80 00 80  70 00 00 00 70 00 00 00"),  // at 96, no row bytes
              hex("00 00 00 00  78 00 00 00  17 07 17 08 0F")})},       // at 112
        {"height 0",
         Files{{"G003.BMP", frame_bitmap(4, 0, {})},
               {"S003.BMP", frame_bitmap(4, 0, {})},
               text("C003.TXT", " 7 , 8 \r\n")} +
             frame_b(),
         {"/B", "X", "G003", "G002"},
         "Processing 2 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(2), record(96, 96, 4, 0, 7, 8), record(100, 96, 2, 1, -3, 4),
              hex("00 00 00 00  68 00 00 00  17 07 17 08 0F")})},  // frame 2 at 96 too
        {"width 5",
         // Stride 8; the three bytes behind each row are opaque in the mask
         // and must not be encoded.
         {{"G001.BMP", frame_bitmap(5, 2, hex("AA BB CC DD EE 09 09 09  00 03 03 00 00 09 09 09"))},
          {"S001.BMP", frame_bitmap(5, 2, hex("78 00 00 00 11 FF FF FF  00 FF FF 00 00 FF FF FF"))},
          text("C001.TXT", " 1 , 2 \r\n")},
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 5, 2, 1, 2),
              hex("01 00 02 00  00 00 00 00  50 00 00 00  53 00 00 00  27 03 0F  1B 0D 1A 01 0F")})},
        {"image bitmap with two extra bytes",
         // Rows are found from the end of each file: the image's row is
         // 03 04 05 06, the mask's FF FF 00 00.
         {{"G002.BMP", frame_bitmap(2, 1, hex("01 02 03 04 05 06"))},
          {"S002.BMP", frame_bitmap(2, 1, hex("FF FF 00 00"))},
          text("C002.TXT", "-3 , 4 \r\n")},
         {"/B", "X", "G002"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(68, 64, 2, 1, -3, 4), hex("00 00 00 00  48 00 00 00  17 03 17 04 0F")})},
        {"top-down bitmap",
         {{"G001.BMP", frame_bitmap(2, -2, hex("01 01 00 00  02 03 00 00"))},
          {"S001.BMP", frame_bitmap(2, -2, hex("FF FF 00 00  78 10 00 00"))},
          text("C001.TXT", " 1 , 2 \r\n")},
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 2, 2, 1, 2),
              hex("00 00 00 00 00 00 00 00  50 00 00 00 53 00 00 00  27 01 0F 1B 1A 00 0F")})},
        // Each bitmap is read in its own stored order: the same frame when
        // only one of the two is stored top first.
        {"top-down mask of a bottom-up image",
         {{"G001.BMP", frame_bitmap(2, 2, hex("02 03 00 00  01 01 00 00"))},
          {"S001.BMP", frame_bitmap(2, -2, hex("FF FF 00 00  78 10 00 00"))},
          text("C001.TXT", " 1 , 2 \r\n")},
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 2, 2, 1, 2),
              hex("00 00 00 00 00 00 00 00  50 00 00 00 53 00 00 00  27 01 0F 1B 1A 00 0F")})},
        {"bottom-up mask of a top-down image",
         {{"G001.BMP", frame_bitmap(2, -2, hex("01 01 00 00  02 03 00 00"))},
          {"S001.BMP", frame_bitmap(2, 2, hex("78 10 00 00  FF FF 00 00"))},
          text("C001.TXT", " 1 , 2 \r\n")},
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 2, 2, 1, 2),
              hex("00 00 00 00 00 00 00 00  50 00 00 00 53 00 00 00  27 01 0F 1B 1A 00 0F")})},
        {"centres rounded half to even",
         {frame_a()[0], frame_a()[1], text("C001.TXT", "12.5 , 13.5\r\n")},
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 3, 2, 12, 14), hex(A_AT_64)})},
        {"files found without regard to case",
         frame_a("g001.bmp", "s001.bmp", "c001.txt"),
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 3, 2, 1, 2), hex(A_AT_64)})},
    };
    for (const BuildCase& c : cases) check(c);
}

TEST(Build, NamesOutput)
{
    const BuildCase cases[] = {
        {"out_dir in front",
         {folder("OUT")},
         {"/B", "UNITS", "/OOUT"},
         "Processing 0 images into file OUT\\UNITS.SLP\r\n" + FINISHED,
         "OUT/UNITS.SLP",
         NO_FRAMES},
        {"out_dir in front of a folder",
         {folder("OUT"), folder("OUT/SUB")},
         {"/B", "SUB\\X", "/OOUT"},
         "Processing 0 images into file OUT\\SUB\\X.SLP\r\n" + FINISHED,
         "OUT/SUB/X.SLP",
         NO_FRAMES},
        {"no second extension",
         {},
         {"/B", "UNITS.SLP"},
         "Processing 0 images into file UNITS.SLP\r\n" + FINISHED,
         "UNITS.SLP",
         NO_FRAMES},
        {"other extension kept",
         {},
         {"/B", "X.SL"},
         "Processing 0 images into file X.SL.SLP\r\n" + FINISHED,
         "X.SL.SLP",
         NO_FRAMES},
        {"lower case line, lower case folder",
         {folder("out")},
         {"/b", "units", "/oout"},
         "Processing 0 images into file OUT\\UNITS.SLP\r\n" + FINISHED,
         "out/UNITS.SLP",
         NO_FRAMES},
        {"inputs not taken from out_dir",
         Files{folder("OUT")} + frame_b(),
         {"/B", "UNITS", "G002", "/OOUT"},
         "Processing 1 images into file OUT\\UNITS.SLP\r\n" + FINISHED,
         "OUT/UNITS.SLP",
         cat({slp_header(1), record(68, 64, 2, 1, -3, 4), hex("00 00 00 00  48 00 00 00  17 07 17 08 0F")})},
        {"empty existing output",
         {text("X.SLP", "")},
         {"/B", "X"},
         "Processing 0 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         NO_FRAMES},
        {"existing output",
         Files{text("X.SLP", "AB")} + frame_a(),
         {"/B", "X", "G001"},
         "X.SLP already exists!\r\n",
         "X.SLP",
         as_bytes("AB")},
        {"existing output, silent",
         Files{text("X.SLP", "AB")} + frame_a(),
         {"/S", "/B", "X", "G001"},
         "X.SLP already exists!\r\n",
         "X.SLP",
         as_bytes("AB")},
        {"existing output in out_dir",
         {folder("OUT"), {"OUT/UNITS.SLP", hex("00")}},
         {"/B", "UNITS", "/OOUT"},
         "OUT\\UNITS.SLP already exists!\r\n",
         "OUT/UNITS.SLP",
         hex("00")},
    };
    for (const BuildCase& c : cases) check(c);
}

// Frames of the wildcard cases, in the folder ART: G001.BMP opaque 5,
// g002.bmp shadow, G003 (no extension) player colour 0, each 1 x 1, with
// centres 10 20, 30 40 and 50 60. A folder GDIR matches too but is no file,
// and G005.BMP outside ART has no mask.
Files art_folder()
{
    return {folder("ART"),
            {"ART/G001.BMP", frame_bitmap(1, 1, hex("05 00 00 00"))},
            {"ART/S001.BMP", frame_bitmap(1, 1, hex("FF 00 00 00"))},
            text("ART/C001.TXT", " 10 , 20 \r\n"),
            {"ART/g002.bmp", frame_bitmap(1, 1, hex("09 00 00 00"))},
            {"ART/s002.bmp", frame_bitmap(1, 1, hex("78 00 00 00"))},
            text("ART/c002.txt", " 30 , 40 \r\n"),
            {"ART/G003", frame_bitmap(1, 1, hex("00 00 00 00"))},
            {"ART/S003", frame_bitmap(1, 1, hex("10 00 00 00"))},
            text("ART/.TXT", " 50 , 60 \r\n"),
            folder("ART/GDIR"),
            {"G005.BMP", frame_bitmap(1, 1, hex("05 00 00 00"))}};
}

// Listed shorter names first: G003, then G001.BMP and g002.bmp.
const ByteString ART_FRAMES = cat({slp_header(3), record(132, 128, 1, 1, 50, 60),
                                   record(143, 139, 1, 1, 10, 20), record(154, 150, 1, 1, 30, 40),
                                   hex("00 00 00 00  88 00 00 00  1A 00 0F"),  // at 128
                                   hex("00 00 00 00  93 00 00 00  17 05 0F"),  // at 139
                                   hex("00 00 00 00  9E 00 00 00  1B 0F")});   // at 150

TEST(Build, CollectsInputs)
{
    const std::string two = "Processing 2 images into file X.SLP\r\n" + FINISHED;
    const std::string three = "Processing 3 images into file X.SLP\r\n" + FINISHED;
    const std::string none = "Processing 0 images into file X.SLP\r\n" + FINISHED;
    const BuildCase cases[] = {
        {"list file, one name a line",
         Files{text("LIST.TXT", "G001\r\nG002.BMP\r\n")} + frame_a() + frame_b(),
         {"/B", "X", "@LIST.TXT"},
         two,
         "X.SLP",
         TWO_FRAMES},
        {"list file, names after commas",
         Files{text("LIST.TXT", "G001,G002\r\n")} + frame_a() + frame_b(),
         {"/B", "X", "@LIST.TXT"},
         two,
         "X.SLP",
         TWO_FRAMES},
        {"list file, quoted names",
         Files{text("LIST.TXT", "\"G001\",\"G002.BMP\"\r\n")} + frame_a() + frame_b(),
         {"/B", "X", "@LIST.TXT"},
         two,
         "X.SLP",
         TWO_FRAMES},
        {"list file in a folder, names from the current folder",
         Files{folder("SUB"), text("SUB/LIST.TXT", "G001\r\nG002\r\n")} + frame_a() + frame_b(),
         {"/B", "X", "@SUB\\LIST.TXT"},
         two,
         "X.SLP",
         TWO_FRAMES},
        {"list file entries before the next argument",
         Files{text("LIST.TXT", "G002\r\n")} + frame_a() + frame_b(),
         {"/B", "X", "@LIST.TXT", "G001"},
         two,
         "X.SLP",
         cat({slp_header(2), record(100, 96, 2, 1, -3, 4), record(117, 109, 3, 2, 1, 2),
              hex("00 00 00 00  68 00 00 00  17 07 17 08 0F"),                                   // at 96
              hex("00 00 01 00 01 00 00 00  7D 00 00 00 80 00 00 00  27 05 0F 1B 1A 00 0F")})},  // at 109
        {"pattern with backslash", art_folder(), {"/B", "X", "ART\\G*"}, three, "X.SLP", ART_FRAMES},
        {"pattern with slash", art_folder(), {"/B", "X", "ART/G*"}, three, "X.SLP", ART_FRAMES},
        {"pattern with question mark",
         art_folder(),
         {"/B", "X", "ART\\G00?"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(68, 64, 1, 1, 50, 60), hex("00 00 00 00  48 00 00 00  1A 00 0F")})},
        {"pattern in a missing folder", art_folder(), {"/B", "X", "NOPE\\*.BMP"}, none, "X.SLP", NO_FRAMES},
        {"pattern matching nothing", art_folder(), {"/B", "X", "Q*.BMP"}, none, "X.SLP", NO_FRAMES},
        {"wildcard in the folder part", art_folder(), {"/B", "X", "AR?\\G*"}, none, "X.SLP", NO_FRAMES},
    };
    for (const BuildCase& c : cases) check(c);
}

std::string repeated(const std::string& line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

// Refusals before the frame table: the output file stays at length 0.
TEST(Build, RefusesInputs)
{
    const std::string one = "Processing 1 images into file X.SLP\r\n";
    const BuildCase cases[] = {
        {"blank line in a list file",
         Files{text("LIST.TXT", "G001\r\n\r\n")} + frame_a(),
         {"/B", "X", "@LIST.TXT"},
         ".BMP not found!\r\n",
         "X.SLP",
         {}},
        {"missing list file", frame_a(), {"/B", "X", "@NOLIST.TXT"}, UNEXPECTED, "X.SLP", {}},
        {"missing list file, silent", frame_a(), {"/B", "X", "@NOLIST.TXT", "/S"}, "", "X.SLP", {}},
        {"empty list file",
         Files{text("EMPTY.TXT", "")} + frame_a(),
         {"/B", "X", "@EMPTY.TXT"},
         "EMPTY.TXT not found!\r\n",
         "X.SLP",
         {}},
        {"empty list file, silent",
         Files{text("EMPTY.TXT", "")} + frame_a(),
         {"/B", "X", "@EMPTY.TXT", "/S"},
         "EMPTY.TXT not found!\r\n",
         "X.SLP",
         {}},
        {"missing bitmap", frame_a(), {"/B", "X", "G009"}, "G009.BMP not found!\r\n", "X.SLP", {}},
        {"missing bitmap, silent",
         frame_a(),
         {"/B", "X", "G009", "/S"},
         "G009.BMP not found!\r\n",
         "X.SLP",
         {}},
        {"missing bitmap after a found one",
         frame_a(),
         {"/B", "X", "G001", "G009"},
         "G009.BMP not found!\r\n",
         "X.SLP",
         {}},
        {"empty bitmap",
         Files{text("G009.BMP", "")} + frame_a(),
         {"/B", "X", "G009"},
         "G009.BMP not found!\r\n",
         "X.SLP",
         {}},
        {"missing bitmap named in a list file",
         Files{text("LIST.TXT", "G001\r\nG009\r\n")} + frame_a(),
         {"/B", "X", "@LIST.TXT"},
         "G009.BMP not found!\r\n",
         "X.SLP",
         {}},
        {"missing centre file",
         {frame_a()[0], frame_a()[1]},
         {"/B", "X", "G001"},
         one + "C001.TXT not found!\r\n",
         "X.SLP",
         {}},
        {"empty centre file",
         {frame_a()[0], frame_a()[1], text("C001.TXT", "")},
         {"/B", "X", "G001"},
         one + "C001.TXT not found!\r\n",
         "X.SLP",
         {}},
        {"first faulty centre file reported",
         frame_a() + Files{frame_b()[0], frame_b()[1]},
         {"/B", "X", "G001", "G002"},
         "Processing 2 images into file X.SLP\r\nC002.TXT not found!\r\n",
         "X.SLP",
         {}},
        {"one number in the centre file",
         {frame_a()[0], frame_a()[1], text("C001.TXT", "5\r\n")},
         {"/B", "X", "G001"},
         one + "Insufficient variables in file C001.TXT\r\n",
         "X.SLP",
         {}},
        {"one number in the centre file, silent",
         {frame_a()[0], frame_a()[1], text("C001.TXT", " 5 \r\n")},
         {"/B", "X", "G001", "/S"},
         "Insufficient variables in file C001.TXT\r\n",
         "X.SLP",
         {}},
        {"too many images",
         Files{text("LIST.TXT", repeated("G001\r\n", 32768))} + frame_a(),
         {"/B", "X", "@LIST.TXT"},
         "Too many images\r\n",
         "X.SLP",
         {}},
        {"too many images, silent",
         Files{text("LIST.TXT", repeated("G001\r\n", 32768))} + frame_a(),
         {"/B", "X", "@LIST.TXT", "/S"},
         "Too many images\r\n",
         "X.SLP",
         {}},
    };
    for (const BuildCase& c : cases) check(c);
}

// A centre file or a mask whose name holds a named pipe or a socket: an
// entry of no length, so not found, as a missing one is. The run says so at
// once, where it would for a missing file, and never waits for a writer to
// the pipe (run under a time limit: 124 is the limit's status). POSIX only.
TEST(Build, CentreFileOrMaskThatIsAPipeOrASocketIsNotFound)
{
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr) GTEST_SKIP() << "named pipes and sockets";
    struct Case {
        const char* name;
        Files files;
        std::string entry;  // made a pipe or a socket
        std::vector<std::string> args;
        std::string out;
        ByteString expected;
    };
    const Case cases[] = {
        {"centre file",
         {frame_a()[0], frame_a()[1]},
         "C001.TXT",
         {"G001"},
         "Processing 1 images into file X.SLP\r\nC001.TXT not found!\r\n",
         {}},
        {"mask of frame 2",
         frame_a() + Files{frame_b()[0], frame_b()[2]},
         "S002.BMP",
         {"G001", "G002"},
         "Processing 2 images into file X.SLP\r\nS002.BMP not found!\r\n",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(0, 0, 2, 1, -3, 4), hex(A_AT_96)})},
    };
    for (const bool pipe : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pipe ? ", named pipe" : ", socket"));
            ScratchDir dir;
            for (const InputFile& f : c.files) write_file(dir / f.path, f.bytes);
            if (pipe)
                ASSERT_EQ(::mkfifo((dir / c.entry).c_str(), 0644), 0);
            else
                bind_socket(dir / c.entry);
            std::vector<std::string> argv = {"/usr/bin/timeout", "10", PIXFORM_BINARY, "/B", "X"};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const RunResult r = run_command(dir.path(), argv);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(to_hex(read_file(dir / "X.SLP")), to_hex(c.expected));
            std::vector<std::string> names = {c.entry, "X.SLP"};
            for (const InputFile& f : c.files) names.push_back(f.path);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(dir.listing(), names);
        }
    }
}

// Frame T, 6 x 300: every row six pixels of colour 5, stored in 8 bytes, so
// its rows take 2400 bytes and a file cut inside them is shorter than its
// rows. Centre 1, 2. Each row is 67 05 0F (a Fill of 6).
ByteString tall_rows(uint8_t value)
{
    ByteString rows;
    for (int j = 0; j < 300; ++j) append(rows, {value, value, value, value, value, value, 0, 0});
    return rows;
}

Files frame_t()
{
    return {{"G001.BMP", frame_bitmap(6, 300, tall_rows(5))},
            {"S001.BMP", frame_bitmap(6, 300, tall_rows(0xFF))},
            text("C001.TXT", " 1 , 2 \r\n")};
}

// Frame T's file: outline table at 64 (every row 0, 0), command offsets at
// 1264 (2464 + 3 per row before), the rows from 2464.
ByteString frame_t_slp()
{
    ByteString outline, offsets, rows;
    for (int j = 0; j < 300; ++j) {
        append(outline, hex("00 00 00 00"));
        append(offsets, le32(2464 + 3 * j));
        append(rows, hex("67 05 0F"));
    }
    return cat({slp_header(1), record(1264, 64, 6, 300, 1, 2), outline, offsets, rows});
}

ByteString cut(const ByteString& bytes, size_t size)
{
    return ByteString(bytes.begin(), bytes.begin() + ptrdiff_t(size));
}

// One file of a frame's set replaced.
Files with_file(Files files, const InputFile& replacement)
{
    for (InputFile& f : files)
        if (f.path == replacement.path) f = replacement;
    return files;
}

// Inputs that the build would garble or fail on halfway are refused before
// the output file gets a byte, also when silent, and the same command builds
// into the empty file once they are put right.
TEST(Build, RefusesMasksOfAnotherSizeAndBitmapsShorterThanTheirRows)
{
    const ByteString a_mask_rows = hex("00 78 10 00  FF FF 00 00");
    ByteString not_8_bit = frame_bitmap(4, 2, cat({a_mask_rows, a_mask_rows}));
    not_8_bit[28] = 24;  // +28 bits per pixel
    const ByteString t_image = frame_bitmap(6, 300, tall_rows(5)),
                     t_mask = frame_bitmap(6, 300, tall_rows(0xFF));
    const std::string not_size = "S001.BMP is not the size of G001.BMP!\r\n";
    const std::string one = "Processing 1 images into file X.SLP\r\n" + FINISHED;
    const ByteString frame_a_slp = cat({slp_header(1), record(72, 64, 3, 2, 1, 2), hex(A_AT_64)});
    struct Case {
        const char* name;
        Files broken;  // put right: `fixed`
        Files fixed;
        std::vector<std::string> args;
        std::string refused;
        std::string built;
        ByteString slp;
    };
    const std::vector<std::string> args = {"/B", "X", "G001"};
    const Case cases[] = {
        {"mask wider", with_file(frame_a(), {"S001.BMP", frame_bitmap(4, 2, a_mask_rows)}), frame_a(), args,
         not_size, one, frame_a_slp},
        {"mask narrower", with_file(frame_a(), {"S001.BMP", frame_bitmap(2, 2, a_mask_rows)}), frame_a(),
         args, not_size, one, frame_a_slp},
        {"mask taller",
         with_file(frame_a(), {"S001.BMP", frame_bitmap(3, 3, cat({a_mask_rows, hex("00 00 00 00")}))}),
         frame_a(), args, not_size, one, frame_a_slp},
        {"mask of fewer rows", with_file(frame_a(), {"S001.BMP", frame_bitmap(3, 1, hex("FF FF 00 00"))}),
         frame_a(), args, not_size, one, frame_a_slp},
        {"mask stored top first, one row more",
         with_file(frame_a(), {"S001.BMP", frame_bitmap(3, -3, cat({a_mask_rows, hex("00 00 00 00")}))}),
         frame_a(), args, not_size, one, frame_a_slp},
        {"mask of another size, silent",
         with_file(frame_a(), {"S001.BMP", frame_bitmap(4, 2, a_mask_rows)}),
         frame_a(),
         {"/S", "/B", "X", "G001"},
         not_size,
         "",
         frame_a_slp},
        {"image cut inside its rows", with_file(frame_t(), {"G001.BMP", cut(t_image, 2399)}), frame_t(), args,
         "G001.BMP is shorter than its rows!\r\n", one, frame_t_slp()},
        {"image cut inside its rows, silent",
         with_file(frame_t(), {"G001.BMP", cut(t_image, 1500)}),
         frame_t(),
         {"/B", "X", "G001", "/S"},
         "G001.BMP is shorter than its rows!\r\n",
         "",
         frame_t_slp()},
        {"mask cut inside its rows", with_file(frame_t(), {"S001.BMP", cut(t_mask, 2000)}), frame_t(), args,
         "S001.BMP is shorter than its rows!\r\n", one, frame_t_slp()},
        {"image cut short and its mask of another size: the image first",
         with_file(with_file(frame_t(), {"G001.BMP", cut(t_image, 2000)}),
                   {"S001.BMP", frame_bitmap(6, 2, {})}),
         frame_t(), args, "G001.BMP is shorter than its rows!\r\n", one, frame_t_slp()},
        {"image cut short, mask missing: the image first",
         Files{{"G001.BMP", cut(t_image, 2000)}, frame_t()[2]}, frame_t(), args,
         "G001.BMP is shorter than its rows!\r\n", one, frame_t_slp()},
        {"mask of another size and not 8-bit: the bit depth first",
         with_file(frame_a(), {"S001.BMP", not_8_bit}), frame_a(), args,
         "S001.BMP is not an uncompressed 8-bit bitmap!\r\n", one, frame_a_slp},
        {"mask of another size and cut short: the size first",
         with_file(frame_t(), {"S001.BMP", cut(frame_bitmap(6, 301, tall_rows(0xFF)), 1500)}), frame_t(),
         args, not_size, one, frame_t_slp()},
        {"second frame's mask of another size, through a wildcard",
         frame_a() + with_file(frame_b(), {"S002.BMP", frame_bitmap(2, 2, hex("FF FF 00 00  FF FF 00 00"))}),
         frame_a() + frame_b(),
         {"/B", "X", "G*.BMP"},
         "S002.BMP is not the size of G002.BMP!\r\n",
         "Processing 2 images into file X.SLP\r\n" + FINISHED,
         TWO_FRAMES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        for (const InputFile& f : c.broken) write_file(dir / f.path, f.bytes);
        std::vector<std::string> listing = dir.listing();
        listing.push_back("X.SLP");
        std::sort(listing.begin(), listing.end());
        const RunResult refused = run_pixform(dir.path(), c.args);
        EXPECT_EQ(refused.status, 0);
        EXPECT_EQ(refused.out, c.refused);
        EXPECT_EQ(dir.listing(), listing);
        EXPECT_EQ(to_hex(read_file(dir / "X.SLP")), "");

        for (const InputFile& f : c.fixed) write_file(dir / f.path, f.bytes);
        const RunResult built = run_pixform(dir.path(), c.args);
        EXPECT_EQ(built.status, 0);
        EXPECT_EQ(built.out, c.built);
        EXPECT_EQ(to_hex(read_file(dir / "X.SLP")), to_hex(c.slp));
    }
}

// A wildcard whose listing holds one name in two cases (an edit saved as
// g002.BMP beside G002.BMP) would build that frame twice and every later
// frame one place on: refused before the output file gets a byte, also when
// silent (the names shown with the folder as typed, the command line being
// upper-cased), and the same command builds once one of the two is gone. Names
// of one case only, as /X writes them, build as before (the other tests).
// POSIX only: Windows folders hold no such pair.
TEST(Build, RefusesAWildcardThatListsOneNameInTwoCases)
{
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr) GTEST_SKIP() << "names that differ only in case";
    struct Case {
        const char* name;
        std::string folder;  // of the frames, "" or ending in "/"
        std::string twin;    // a copy of G002.BMP under this name
        std::vector<std::string> args;
        std::string refused;
        std::string built;
    };
    const std::string two = "Processing 2 images into file X.SLP\r\n" + FINISHED;
    const Case cases[] = {
        {"the extension",
         "",
         "G002.bmp",
         {"/B", "X", "G*.BMP"},
         "G002.BMP and G002.bmp differ only in case!\r\n",
         two},
        {"the stem, silent",
         "",
         "g002.BMP",
         {"/S", "/B", "X", "g*"},
         "G002.BMP and g002.BMP differ only in case!\r\n",
         ""},
        {"in a folder",
         "sub/",
         "g002.bmp",
         {"/B", "X", "sub/G00?.BMP"},
         "SUB/G002.BMP and SUB/g002.bmp differ only in case!\r\n",
         two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (!c.folder.empty()) make_dir(dir / c.folder.substr(0, c.folder.size() - 1));
        for (const InputFile& f : frame_a() + frame_b()) write_file(dir / (c.folder + f.path), f.bytes);
        write_file(dir / (c.folder + c.twin), read_file(dir / (c.folder + "G002.BMP")));
        const RunResult refused = run_pixform(dir.path(), c.args);
        EXPECT_EQ(refused.status, 0);
        EXPECT_EQ(refused.out, c.refused);
        EXPECT_EQ(to_hex(read_file(dir / "X.SLP")), "");

        ASSERT_EQ(std::remove((dir / (c.folder + c.twin)).c_str()), 0);
        const RunResult built = run_pixform(dir.path(), c.args);
        EXPECT_EQ(built.status, 0);
        EXPECT_EQ(built.out, c.built);
        EXPECT_EQ(to_hex(read_file(dir / "X.SLP")), to_hex(TWO_FRAMES));
    }
}

// Frame A with mask bytes of no class: 30 at the bottom row's right end
// (the row's span still reaches it) and 01 behind the top row's opaque
// pixel; 40 in a row's padding is no pixel. Both become one-pixel skips:
// rows 17 05 05 0F (left 0, right 1) and 1B 05 0F (left 1, right 0).
Files frame_a_unclassed(const std::string& g = "G001.BMP", const std::string& s = "S001.BMP",
                        const std::string& c = "C001.TXT")
{
    return {{g, frame_bitmap(3, 2, hex("11 22 33 00  05 05 09 00"))},
            {s, frame_bitmap(3, 2, hex("00 78 30 40  FF 01 00 00"))},
            text(c, " 1 , 2 \r\n")};
}

const char* const UNCLASSED_A_AT_64 =
    "00 00 01 00 01 00 00 00  50 00 00 00 54 00 00 00  17 05 05 0F 1B 05 0F";

TEST(Build, NamesMaskBytesOfNoClassOncePerMaskFile)
{
    const std::string notice_1 = "S001.BMP: 2 pixels hold no mask value; built as transparent\r\n";
    // Frame B with 1A (26, one above the player colours) at its second pixel:
    // 17 07 05 0F.
    const Files frame_b_unclassed = {{"G002.BMP", frame_bitmap(2, 1, hex("07 08 00 00"))},
                                     {"S002.BMP", frame_bitmap(2, 1, hex("FF 1A 00 00"))},
                                     text("C002.TXT", "-3 , 4 \r\n")};
    const ByteString one_frame = cat({slp_header(1), record(72, 64, 3, 2, 1, 2), hex(UNCLASSED_A_AT_64)});
    // Frame A' twice: at 96 (rows at 112 and 116) and at 119 (135, 139).
    const ByteString twice =
        cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(127, 119, 3, 2, 1, 2),
             hex("00 00 01 00 01 00 00 00  70 00 00 00 74 00 00 00  17 05 05 0F 1B 05 0F"),
             hex("00 00 01 00 01 00 00 00  87 00 00 00 8B 00 00 00  17 05 05 0F 1B 05 0F")});
    const BuildCase cases[] = {
        {"every mask byte of a class: no line",
         frame_a(),
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(1), record(72, 64, 3, 2, 1, 2), hex(A_AT_64)})},
        {"two pixels of no class",
         frame_a_unclassed(),
         {"/B", "X", "G001"},
         "Processing 1 images into file X.SLP\r\n" + notice_1 + FINISHED,
         "X.SLP",
         one_frame},
        {"silent", frame_a_unclassed(), {"/S", "/B", "X", "G001"}, "", "X.SLP", one_frame},
        {"two masks, each at its frame",
         frame_a_unclassed() + frame_b_unclassed,
         {"/B", "X", "G001", "G002"},
         "Processing 2 images into file X.SLP\r\n" + notice_1 +
             "S002.BMP: 1 pixels hold no mask value; built as transparent\r\n" + FINISHED,
         "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(123, 119, 2, 1, -3, 4),
              hex("00 00 01 00 01 00 00 00  70 00 00 00 74 00 00 00  17 05 05 0F 1B 05 0F"),  // at 96
              hex("00 00 00 00  7F 00 00 00  17 07 05 0F")})},                                // at 119
        {"the notice follows the frames' order",
         frame_a() + frame_b_unclassed,
         {"/B", "X", "G002", "G001"},
         "Processing 2 images into file X.SLP\r\nS002.BMP: 1 pixels hold no mask value; built as "
         "transparent\r\n" +
             FINISHED,
         "X.SLP",
         cat({slp_header(2), record(100, 96, 2, 1, -3, 4), record(116, 108, 3, 2, 1, 2),
              hex("00 00 00 00  68 00 00 00  17 07 05 0F"),                                      // at 96
              hex("00 00 01 00 01 00 00 00  7C 00 00 00 7F 00 00 00  27 05 0F 1B 1A 00 0F")})},  // at 108
        {"one mask named twice",
         frame_a_unclassed(),
         {"/B", "X", "G001", "G001.BMP"},
         "Processing 2 images into file X.SLP\r\n" + notice_1 + FINISHED,
         "X.SLP",
         twice},
        {"one mask by names that differ in case",
         Files{text("LIST.TXT", "g001.bmp\r\n")} + frame_a_unclassed(),
         {"/B", "X", "G001", "@LIST.TXT"},
         "Processing 2 images into file X.SLP\r\n" + notice_1 + FINISHED,
         "X.SLP",
         twice},
    };
    for (const BuildCase& c : cases) check(c);
}

// A frame that fails while the bodies are written: the header, the whole
// table, the earlier frames' blocks, and of the failing frame what was
// reached (its offsets once they are known, the rows before the failing one).
TEST(Build, KeepsPartialOutput)
{
    const std::string two = "Processing 2 images into file X.SLP\r\n";

    // 1000 x 600, every pixel opaque, colours 1 and 2 in turn: each row is
    // 500 pairs of one-pixel Fills "17 01 17 02" and the end 0F, 2001 bytes,
    // so the block alone is 1.2 MB. At 128 (behind three records) its rows
    // start at 128 + 4800 + 2001 (j - 1).
    ByteString wide_pixels, wide_mask(600000, 0xFF);
    for (int i = 0; i < 600000; ++i) wide_pixels.push_back(uint8_t(1 + i % 2));
    const Files wide_frame = {{"G001.BMP", frame_bitmap(1000, 600, wide_pixels)},
                              {"S001.BMP", frame_bitmap(1000, 600, wide_mask)},
                              text("C001.TXT", "5 6\r\n")};
    ByteString wide_block(2400, 0);  // outline table: both paddings 0 in every row
    ByteString wide_row;
    for (int i = 0; i < 500; ++i) append(wide_row, hex("17 01 17 02"));
    append(wide_row, hex("0F"));
    for (int j = 1; j <= 600; ++j) append(wide_block, le32(128 + 4800 + 2001 * (j - 1)));
    for (int j = 1; j <= 600; ++j) append(wide_block, wide_row);
    const int32_t wide_end = 128 + 4800 + 2001 * 600;  // frame 2 starts here

    // 4099 x 1: transparent, opaque, a gap of 4096, opaque.
    ByteString gap_pixels(4100, 0), gap_mask(4100, 0);
    gap_pixels[1] = gap_pixels[4098] = 0x05;
    gap_mask[1] = gap_mask[4098] = 0xFF;
    auto gap_frame_as = [&](const std::string& number) {
        return Files{{"G" + number + ".BMP", frame_bitmap(4099, 1, gap_pixels)},
                     {"S" + number + ".BMP", frame_bitmap(4099, 1, gap_mask)},
                     text("C" + number + ".TXT", "-3 , 4 \r\n")};
    };
    const Files gap_frame = gap_frame_as("002");
    // The gap frame's block when it starts at B: row 1's outline entry (left
    // 1, right 0) and its command offset B + 8; its commands never written.
    auto gap_block_at = [](int32_t b) { return cat({hex("01 00 00 00"), le32(b + 8)}); };

    auto sized_frame = [](int32_t width, int32_t height) {
        return Files{{"G002.BMP", frame_bitmap(width, height, {})},
                     {"S002.BMP", frame_bitmap(width, height, {})},
                     text("C002.TXT", "-3 , 4 \r\n")};
    };
    const std::vector<std::string> args = {"/B", "X", "G001", "G002"};

    const BuildCase cases[] = {
        {"missing mask", frame_a() + Files{frame_b()[0], frame_b()[2]}, args, two + "S002.BMP not found!\r\n",
         "X.SLP", cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(0, 0, 2, 1, -3, 4), hex(A_AT_96)})},
        {"gap of 4096", frame_a() + gap_frame, args, two + UNEXPECTED, "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(123, 119, 4099, 1, -3, 4), hex(A_AT_96),
              hex("01 00 00 00  7F 00 00 00")})},  // row 1's entries; its commands never written
        {"gap of 4096, silent",
         frame_a() + gap_frame,
         {"/B", "X", "G001", "G002", "/S"},
         "",
         "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(123, 119, 4099, 1, -3, 4), hex(A_AT_96),
              hex("01 00 00 00  7F 00 00 00")})},
        // A at 192 (23 bytes), B at 215 (13), the gap frame at 228.
        {"gap of 4096 in frame 3 of 5",
         frame_a() + frame_b() + gap_frame_as("003") + frame_a("G004.BMP", "S004.BMP", "C004.TXT") +
             frame_b("005"),
         {"/B", "X", "G001", "G002", "G003", "G004", "G005"},
         "Processing 5 images into file X.SLP\r\n" + UNEXPECTED,
         "X.SLP",
         cat({slp_header(5), record(200, 192, 3, 2, 1, 2), record(219, 215, 2, 1, -3, 4),
              record(232, 228, 4099, 1, -3, 4), record(0, 0, 3, 2, 1, 2), record(0, 0, 2, 1, -3, 4),
              hex("00 00 01 00 01 00 00 00  D0 00 00 00 D3 00 00 00  27 05 0F 1B 1A 00 0F"),  // A at 192
              hex("00 00 00 00  DF 00 00 00  17 07 17 08 0F"),                                // B at 215
              gap_block_at(228)})},
        // Frame 1's large block is written before frame 2 is made; frame 2's
        // and what frame 3 reached still follow it.
        {"gap of 4096 behind a block of 1.2 MB",
         wide_frame + frame_b() + gap_frame_as("003"),
         {"/B", "X", "G001", "G002", "G003"},
         "Processing 3 images into file X.SLP\r\n" + UNEXPECTED,
         "X.SLP",
         cat({slp_header(3), record(128 + 2400, 128, 1000, 600, 5, 6),
              record(wide_end + 4, wide_end, 2, 1, -3, 4),
              record(wide_end + 17, wide_end + 13, 4099, 1, -3, 4), wide_block, hex("00 00 00 00"),
              le32(wide_end + 8), hex("17 07 17 08 0F"),  // B
              gap_block_at(wide_end + 13)})},
        {"width 40000", frame_a() + sized_frame(40000, 1), args, two + UNEXPECTED, "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(0, 0, 40000, 1, -3, 4), hex(A_AT_96)})},
        {"height 40000", frame_a() + sized_frame(1, 40000), args, two + UNEXPECTED, "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(0, 0, 1, 40000, -3, 4), hex(A_AT_96)})},
        {"height -40000", frame_a() + sized_frame(1, -40000), args, two + UNEXPECTED, "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(0, 0, 1, 40000, -3, 4), hex(A_AT_96)})},
    };
    for (const BuildCase& c : cases) check(c);
}

}  // namespace
}  // namespace pixform::test
