// /B run as a program in a scratch folder: bitmaps, masks, centre files and
// list files written byte by byte, the whole SLP file compared with bytes
// worked out by hand, standard output compared exactly, and the folder's
// listing compared before and after (only the SLP file may appear).
#include <gtest/gtest.h>

#include <algorithm>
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

// A frame that fails while the bodies are written: the header, the whole
// table, the earlier frames' blocks, and of the failing frame what was
// reached (its offsets once they are known, the rows before the failing one).
TEST(Build, KeepsPartialOutput)
{
    const std::string two = "Processing 2 images into file X.SLP\r\n";

    // 20 x 2, but the image bitmap is its first 26 header bytes and four
    // pixel bytes: row 1 lies at offset 10 (header bytes 10 to 25, then
    // 05 05 05 05), row 2 would lie at -10.
    const ByteString full_header = frame_bitmap(20, 2, {});
    const ByteString short_image =
        cat({ByteString(full_header.begin(), full_header.begin() + 26), hex("05 05 05 05")});
    ByteString short_mask_rows(20, 0xFF);  // row 2, never reached
    const ByteString mask_row_1 = cat({hex("00 FF"), ByteString(14, 0), hex("FF FF FF FF")});
    short_mask_rows.insert(short_mask_rows.end(), mask_row_1.begin(), mask_row_1.end());
    auto short_frame_as = [&](const std::string& number) {
        return Files{{"G" + number + ".BMP", short_image},
                     {"S" + number + ".BMP", frame_bitmap(20, 2, short_mask_rows)},
                     text("C" + number + ".TXT", "-3 , 4 \r\n")};
    };
    const Files short_frame = short_frame_as("002");
    // The short frame's block when it starts at B: row 1's outline entry
    // (row 2's never written), row 1's command offset B + 16, row 1.
    auto short_block_at = [](int32_t b) {
        return cat({hex("01 00 00 00  00 00 00 00"), le32(b + 16), hex("00 00 00 00  17 04 39 47 05 0F")});
    };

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
    const Files gap_frame = {{"G002.BMP", frame_bitmap(4099, 1, gap_pixels)},
                             {"S002.BMP", frame_bitmap(4099, 1, gap_mask)},
                             text("C002.TXT", "-3 , 4 \r\n")};

    auto sized_frame = [](int32_t width, int32_t height) {
        return Files{{"G002.BMP", frame_bitmap(width, height, {})},
                     {"S002.BMP", frame_bitmap(width, height, {})},
                     text("C002.TXT", "-3 , 4 \r\n")};
    };
    const std::vector<std::string> args = {"/B", "X", "G001", "G002"};

    const BuildCase cases[] = {
        {"missing mask", frame_a() + Files{frame_b()[0], frame_b()[2]}, args, two + "S002.BMP not found!\r\n",
         "X.SLP", cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(0, 0, 2, 1, -3, 4), hex(A_AT_96)})},
        {"bitmap shorter than its rows", frame_a() + short_frame, args, two + UNEXPECTED, "X.SLP",
         cat({slp_header(2), record(104, 96, 3, 2, 1, 2), record(127, 119, 20, 2, -3, 4), hex(A_AT_96),
              hex("01 00 00 00  00 00 00 00"),  // outline table at 119: row 1, row 2 never written
              hex("87 00 00 00  00 00 00 00"),  // command offsets at 127
              hex("17 04 39 47 05 0F")})},      // row 1 at 135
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
        // A at 192 (23 bytes), B at 215 (13), the short frame at 228.
        {"bitmap shorter than its rows in frame 3 of 5",
         frame_a() + frame_b() + short_frame_as("003") + frame_a("G004.BMP", "S004.BMP", "C004.TXT") +
             frame_b("005"),
         {"/B", "X", "G001", "G002", "G003", "G004", "G005"},
         "Processing 5 images into file X.SLP\r\n" + UNEXPECTED,
         "X.SLP",
         cat({slp_header(5), record(200, 192, 3, 2, 1, 2), record(219, 215, 2, 1, -3, 4),
              record(236, 228, 20, 2, -3, 4), record(0, 0, 3, 2, 1, 2), record(0, 0, 2, 1, -3, 4),
              hex("00 00 01 00 01 00 00 00  D0 00 00 00 D3 00 00 00  27 05 0F 1B 1A 00 0F"),  // A at 192
              hex("00 00 00 00  DF 00 00 00  17 07 17 08 0F"),                                // B at 215
              short_block_at(228)})},
        // Frame 1's large block is written before frame 2 is made; frame 2's
        // and what frame 3 reached still follow it.
        {"bitmap shorter than its rows behind a block of 1.2 MB",
         wide_frame + frame_b() + short_frame_as("003"),
         {"/B", "X", "G001", "G002", "G003"},
         "Processing 3 images into file X.SLP\r\n" + UNEXPECTED,
         "X.SLP",
         cat({slp_header(3), record(128 + 2400, 128, 1000, 600, 5, 6),
              record(wide_end + 4, wide_end, 2, 1, -3, 4), record(wide_end + 21, wide_end + 13, 20, 2, -3, 4),
              wide_block, hex("00 00 00 00"), le32(wide_end + 8), hex("17 07 17 08 0F"),  // B
              short_block_at(wide_end + 13)})},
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
