// pixfix run as a modder runs it: the files that real editors saved
// (tests/data/editors) come back as the expected frame bitmaps byte for
// byte, and pixform /B and /X then give the edited frame back; the report
// lines, refusals, exit statuses and every option; names as given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string EDITORS = std::string(PIXFORM_TEST_DATA) + "/editors/";

ByteString editor_file(const std::string& name) { return read_file(EDITORS + name); }

std::string extension_of(const std::string& name) { return name.substr(name.rfind('.')); }

// The edited frame's image and mask as the fixtures' expected files hold them.
const ByteString& expected_image()
{
    static const ByteString bytes = editor_file("expected-G.BMP");
    return bytes;
}
const ByteString& expected_mask()
{
    static const ByteString bytes = editor_file("expected-S.BMP");
    return bytes;
}

struct EditorFile {
    const char* fixture;
    bool mask;
};

// Every editor-written file of the manifest: GIMP (indexed, RLE, RGB,
// re-indexed 4-bit), Krita (24-bit BMP, RGB PNG), ImageMagick (32-bit
// bitfields, 4-bit and RLE8 palettes of its own) and Pillow (RGBA PNG).
const std::vector<EditorFile> EDITOR_FILES = {
    {"gimp-indexed-G.BMP", false},   {"gimp-rle-G.BMP", false},    {"gimp-rgb-G.BMP", false},
    {"gimp-reindexed-G.BMP", false}, {"krita-G.BMP", false},       {"krita-G.PNG", false},
    {"im-default-G.BMP", false},     {"im-palette-G.BMP", false},  {"im-palette-rle-G.BMP", false},
    {"pillow-G.PNG", false},         {"gimp-indexed-S.BMP", true}, {"im-default-S.BMP", true},
    {"im-palette-S.BMP", true},      {"krita-S.PNG", true},
};

// The mask that transparency alone makes of Pillow's frame: its alpha is 0
// where the unedited mask is 0, so 0 there and 255 at every other pixel.
ByteString mask_made_for_pillow()
{
    ByteString mask = editor_file("source-S.BMP");
    for (size_t i = 1078; i < mask.size(); ++i)
        if ((i - 1078) % 12 < 9 && mask[i] != 0) mask[i] = 0xFF;  // rows of 9 stored in 12 bytes
    return mask;
}

TEST(PixfixEditors, EveryEditorsFileComesBackAsTheExpectedBitmap)
{
    for (const EditorFile& e : EDITOR_FILES) {
        SCOPED_TRACE(e.fixture);
        ScratchDir dir;
        const std::string ext = extension_of(e.fixture);
        const std::string stem = e.mask ? "S0050001" : "G0050001";
        write_file(dir / (stem + ext), editor_file(e.fixture));
        const RunResult r = run_pixfix(dir.path(), {stem + ext});
        const bool renamed = ext != ".BMP";
        // An image alone: Pillow's has transparency, which makes its mask;
        // the others have none, and get no mask.
        const bool has_alpha = std::string(e.fixture) == "pillow-G.PNG";
        const std::string mask_line = e.mask      ? ""
                                      : has_alpha ? "S0050001.BMP: made from G0050001.PNG\n"
                                                  : stem + ext + ": no mask made (no transparent pixel)\n";
        EXPECT_EQ(r.out,
                  stem + ext + ": written" + (renamed ? " as " + stem + ".BMP" : "") + "\n" + mask_line);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(to_hex(read_file(dir / (stem + ".BMP"))),
                  to_hex(e.mask ? expected_mask() : expected_image()));
        std::vector<std::string> listing{stem + ".BMP"};
        if (renamed) listing.push_back(stem + ext);  // the input is kept when its name differs
        if (has_alpha) {
            listing.push_back("S0050001.BMP");
            EXPECT_EQ(to_hex(read_file(dir / "S0050001.BMP")), to_hex(mask_made_for_pillow()));
        }
        EXPECT_EQ(dir.listing(), listing);
        if (renamed) {
            EXPECT_EQ(read_file(dir / (stem + ext)), editor_file(e.fixture));
        }

        // A second run finds the bitmap as it must be and writes nothing;
        // the mask made before is left as it is.
        const RunResult again = run_pixfix(dir.path(), {stem + ext});
        EXPECT_EQ(again.out, stem + ext + ": already fine" + (renamed ? " in " + stem + ".BMP" : "") + "\n" +
                                 (has_alpha ? "" : mask_line));
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(dir.listing(), listing);
    }
}

const std::string BUILT = "Processing 1 images into file SLP00501.SLP\r\nFinished Processing\r\n";

// /B of the fixed frame, /X of the result: the mask as painted, the image
// as painted except that shadow pixels come back as 120 (a shadow run
// stores no colour), and the centre as it was. `mask` is the mask expected
// (the edited one unless the image's transparency cleared the edit).
void expect_frame_back_through_build(const ScratchDir& dir, const ByteString& mask = expected_mask())
{
    write_file(dir / "C0050001.TXT", editor_file("source-C.TXT"));
    const RunResult b = run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"});
    EXPECT_EQ(b.out, BUILT);
    EXPECT_EQ(b.err, "");
    ASSERT_EQ(b.status, 0);
    ASSERT_TRUE(exists(dir / "SLP00501.SLP")) << "in the folder: " << ::testing::PrintToString(dir.listing());
    ScratchDir back;
    write_file(back / "SLP00501.SLP", read_file(dir / "SLP00501.SLP"));
    EXPECT_EQ(run_pixform(back.path(), {"/X", "SLP00501"}).out,
              "Processing 1 images from SLP00501.SLP\r\nFinished Processing\r\n");
    ByteString image = expected_image();
    for (size_t i = 1078; i < image.size(); ++i)
        if (mask[i] == 120) image[i] = 120;
    EXPECT_EQ(to_hex(read_file(back / "G0050101.BMP")), to_hex(image));
    EXPECT_EQ(to_hex(read_file(back / "S0050101.BMP")), to_hex(mask));
    EXPECT_EQ(as_string(read_file(back / "C0050101.TXT")), " 4 , 11 \r\n");
}

TEST(PixfixEditors, EachFixedImageAndMaskBuildAndExtractAsTheEditedFrame)
{
    // Every image with one of the masks, each mask used in turn.
    const std::vector<const char*> masks = {"gimp-indexed-S.BMP", "im-default-S.BMP", "im-palette-S.BMP",
                                            "krita-S.PNG"};
    size_t next_mask = 0;
    for (const EditorFile& e : EDITOR_FILES) {
        if (e.mask) continue;
        const std::string mask = masks[next_mask++ % masks.size()];
        SCOPED_TRACE(std::string(e.fixture) + " with " + mask);
        ScratchDir dir;
        const std::string image_name = "G0050001" + extension_of(e.fixture);
        const std::string mask_name = "S0050001" + extension_of(mask);
        write_file(dir / image_name, editor_file(e.fixture));
        write_file(dir / mask_name, editor_file(mask));
        const RunResult r = run_pixfix(dir.path(), {"--quiet", image_name, mask_name});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.status, 0);
        // Pillow's frame is transparent where the unedited mask is 0, the
        // edit of the mask included: the image's transparency wins there.
        const bool has_alpha = std::string(e.fixture) == "pillow-G.PNG";
        expect_frame_back_through_build(dir, has_alpha ? editor_file("source-S.BMP") : expected_mask());
    }
}

TEST(PixfixEditors, AnImageReadAsAMaskIsRefusedAtItsFirstPixelOfNoMaskColour)
{
    // Frame 1's image: row 0 is black (mask 0); row 1 has entry 36, red
    // FF2F2F, at x = 4. Whatever the editor saved, the colours are the same.
    for (const char* fixture : {"krita-G.BMP", "im-palette-G.BMP", "im-default-G.BMP", "krita-G.PNG"}) {
        SCOPED_TRACE(fixture);
        ScratchDir dir;
        const std::string name = std::string("G0050001") + extension_of(fixture);
        write_file(dir / name, editor_file(fixture));
        const RunResult r = run_pixfix(dir.path(), {"--mask", name});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(
            r.err,
            name + ": pixel (4, 1) has colour (255, 47, 47), which is no mask colour (54 such pixels)\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{name});
        EXPECT_EQ(read_file(dir / name), editor_file(fixture));
    }
    // A table that is the game's keeps its numbers, image or mask.
    ScratchDir dir;
    write_file(dir / "G0050001.BMP", editor_file("gimp-indexed-G.BMP"));
    const RunResult r = run_pixfix(dir.path(), {"--mask", "G0050001.BMP"});
    EXPECT_EQ(r.out, "G0050001.BMP: written\n");
    EXPECT_EQ(read_file(dir / "G0050001.BMP"), expected_image());
}

// A 24-bit bitmap, rows given top row first as RRGGBB.
ByteString bitmap_24(const PixelRows& rows) { return true_colour_bitmap(24, rows); }

// The line of an image G1.BMP that has no mask beside it and no transparency.
const std::string NO_MASK = "G1.BMP: no mask made (no transparent pixel)\n";

TEST(PixfixReport, CountsThePixelsAndColoursThatTookTheNearestEntry)
{
    // FFFFFE is 1 from white (255); FEFEFF is 1 from FEFEFE (112), 2 from
    // white. FFDBB3 is entry 80, 373737 entry 120.
    struct Case {
        const char* name;
        ByteString input;
        std::string line;
        ByteString output;
    };
    const std::vector<Case> cases = {
        {"three pixels of two colours",
         bitmap_24({{0xFFFFFE, 0x000000, 0xFEFEFF}, {0xFFFFFE, 0xFFDBB3, 0x373737}}),
         "G1.BMP: written; 3 pixels of 2 colours not in the palette, nearest used\n" + NO_MASK,
         frame_bitmap(3, {"FF 00 70", "FF 50 78"})},
        {"one pixel of one colour", bitmap_24({{0xFFFFFE}}),
         "G1.BMP: written; 1 pixel of 1 colour not in the palette, nearest used\n" + NO_MASK,
         frame_bitmap(1, {"FF"})},
        {"none", bitmap_24({{0x000000, 0xFFFFFF}}), "G1.BMP: written\n" + NO_MASK,
         frame_bitmap(2, {"00 FF"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "G1.BMP", c.input);
        const RunResult r = run_pixfix(dir.path(), {"G1.BMP"});
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(to_hex(read_file(dir / "G1.BMP")), to_hex(c.output));
    }
}

TEST(PixfixReport, EveryFileIsDoneAndEachRefusalIsOneLineOnStandardError)
{
    ScratchDir dir;
    write_file(dir / "G0050001.PNG", editor_file("krita-G.PNG"));
    write_file(dir / "S0050001.BMP", editor_file("krita-G.BMP"));  // an image where the mask should be
    write_file(dir / "S0050002.BMP", editor_file("im-default-S.BMP"));
    const ByteString krita = editor_file("krita-G.BMP");
    write_file(dir / "G0050003.BMP", ByteString(krita.begin(), krita.end() - 1));
    write_file(dir / "NOTES.TXT", "not a picture");
    make_dir(dir / "FOLDER.BMP");
    write_file(dir / "FOLDER.PNG", editor_file("krita-G.PNG"));  // its bitmap's name is the folder's
    const std::vector<std::string> before = dir.listing();
    const RunResult r = run_pixfix(dir.path(), {"G0050001.PNG", "S0050001.BMP", "MISSING.BMP", "S0050002.BMP",
                                                "G0050003.BMP", "NOTES.TXT", "FOLDER.BMP", "FOLDER.PNG"});
    EXPECT_EQ(r.out,
              "G0050001.PNG: written as G0050001.BMP\n"
              "S0050002.BMP: written\n");
    EXPECT_EQ(
        r.err,
        "S0050001.BMP: pixel (4, 1) has colour (255, 47, 47), which is no mask colour (54 such pixels)\n"
        "MISSING.BMP: no such file\n"
        "G0050003.BMP: bitmap cut short inside its pixel rows\n"
        "NOTES.TXT: neither a BMP nor a PNG file\n"
        "FOLDER.BMP: not a file\n"
        "FOLDER.PNG: FOLDER.BMP: not a file\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "G0050001.BMP"), expected_image());
    EXPECT_EQ(read_file(dir / "S0050002.BMP"), expected_mask());
    EXPECT_EQ(read_file(dir / "S0050001.BMP"), editor_file("krita-G.BMP"));
    std::vector<std::string> after = before;
    after.insert(after.begin() + 2, "G0050001.BMP");
    EXPECT_EQ(dir.listing(), after);
}

// Sets a little-endian field of a file.
ByteString with_field(ByteString file, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    return file;
}

TEST(PixfixReport, HostileFilesAreRefusedWithTheirReasonAndLeftAsTheyWere)
{
    const ByteString krita = editor_file("krita-G.BMP");  // 9 x 12, 24 bits, pixels at 54
    const ByteString rle = editor_file("gimp-rle-G.BMP");
    ByteString png = editor_file("krita-G.PNG");
    png[16] = 0xFF;  // IHDR width 0xFF000009
    struct Case {
        const char* name;
        ByteString file;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"width 40000", with_field(krita, 18, 40000, 4),
         "bitmap wider or taller than 32767 pixels, which /B cannot use"},
        {"32767 x 32767 at 24 bits in 390 bytes", with_field(with_field(krita, 18, 32767, 4), 22, 32767, 4),
         "bitmap cut short inside its pixel rows"},
        {"pixel data offset past the end", with_field(krita, 10, 0xFFFFFF00, 4),
         "bitmap whose pixel data would start past the end of the file"},
        {"RLE8 cut before its end", ByteString(rle.begin(), rle.begin() + 1100),
         "bitmap cut short inside its pixel rows"},
        {"information header of 64 bytes", with_field(krita, 14, 64, 4),
         "bitmap with an information header of a size no editor writes"},
        {"PNG 4278190089 pixels wide", png,
         "PNG image wider or taller than 32767 pixels, which /B cannot use"},
        {"PNG cut short", ByteString(png.begin(), png.begin() + 100), "damaged or unsupported PNG file"},
        {"empty", {}, "neither a BMP nor a PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string name = c.file.size() > 3 && c.file[1] == 'P' ? "G1.PNG" : "G1.BMP";
        write_file(dir / name, c.file);
        const RunResult r = run_pixfix(dir.path(), {name});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, name + ": " + c.refusal + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{name});
        EXPECT_EQ(read_file(dir / name), c.file);
    }
}

TEST(PixfixReport, DryRunMapsEverythingAndWritesNothing)
{
    ScratchDir dir;
    write_file(dir / "G0050001.PNG", editor_file("krita-G.PNG"));
    write_file(dir / "S0050001.BMP", editor_file("im-palette-S.BMP"));
    write_file(dir / "G0050002.BMP", expected_image());
    write_file(dir / "G0050003.BMP", bitmap_24({{0xFFFFFE}}));
    write_file(dir / "S0050004.PNG", editor_file("krita-G.PNG"));
    const std::vector<std::string> before = dir.listing();
    const RunResult r = run_pixfix(dir.path(), {"--dry-run", "G0050001.PNG", "S0050001.BMP", "G0050002.BMP",
                                                "G0050003.BMP", "S0050004.PNG"});
    EXPECT_EQ(r.out,
              "G0050001.PNG: would be written as G0050001.BMP\n"
              "S0050001.BMP: would be written\n"
              "G0050002.BMP: already fine\n"
              "G0050002.BMP: no mask would be made (no transparent pixel)\n"
              "G0050003.BMP: would be written; 1 pixel of 1 colour not in the palette, nearest used\n"
              "G0050003.BMP: no mask would be made (no transparent pixel)\n");
    EXPECT_EQ(
        r.err,
        "S0050004.PNG: pixel (4, 1) has colour (255, 47, 47), which is no mask colour (54 such pixels)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.listing(), before);
    EXPECT_EQ(read_file(dir / "S0050001.BMP"), editor_file("im-palette-S.BMP"));
}

TEST(PixfixReport, QuietPrintsOnlyRefusals)
{
    ScratchDir dir;
    write_file(dir / "G0050001.BMP", editor_file("krita-G.BMP"));
    write_file(dir / "G0050002.BMP", expected_image());
    RunResult r = run_pixfix(dir.path(), {"G0050001.BMP", "--quiet", "G0050002.BMP"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "G0050001.BMP"), expected_image());
    r = run_pixfix(dir.path(), {"--quiet", "GONE.PNG"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "GONE.PNG: no such file\n");
    EXPECT_EQ(r.status, 1);
}

TEST(PixfixCommandLine, HelpVersionAndWrongLines)
{
    const std::string help =
        "Usage: pixfix [--mask | --image] [--palette REF.BMP] [--grow-mask] [--dry-run]\n"
        "              [--quiet] FILE...\n"
        "       pixfix --help | --version\n"
        "\n"
        "Puts frame bitmaps that an image editor saved (BMP of any kind, or PNG)\n"
        "back into the 8-bit game-palette form that pixform /B reads. Each FILE is\n"
        "written under its own name with the extension .BMP, in its own folder.\n"
        "\n"
        "  --mask             map every FILE as a mask (0 transparent, 255 opaque,\n"
        "                     120 shadow, 16-25 player colour)\n"
        "  --image            map every FILE as an image onto the palette\n"
        "                     (without either, a name that begins with S is a mask)\n"
        "  --palette REF.BMP  use the palette of the 8-bit bitmap REF.BMP\n"
        "  --grow-mask        make pixels painted where the mask is transparent\n"
        "                     opaque in the mask\n"
        "  --dry-run          read and map, but write nothing\n"
        "  --quiet            print nothing for files that are fine\n"
        "  --help             print this help\n"
        "  --version          print the version\n"
        "\n"
        "Exit status: 0 every file written or already fine, 1 some file refused,\n"
        "2 a wrong command line.\n";
    const std::string try_help = "Try 'pixfix --help'.\n";
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    };
    const std::vector<Case> cases = {
        {{"--help"}, help, "", 0},
        {{"G1.BMP", "--help"}, help, "", 0},
        {{"--version"}, "pixfix 1.2.0\n", "", 0},
        {{}, "", "pixfix: no file named\n" + try_help, 2},
        {{"--bogus", "G1.BMP"}, "", "pixfix: unknown option '--bogus'\n" + try_help, 2},
        {{"-h"}, "", "pixfix: unknown option '-h'\n" + try_help, 2},
        {{"--mask", "--image", "G1.BMP"},
         "",
         "pixfix: --mask and --image exclude each other\n" + try_help,
         2},
        {{"G1.BMP", "--palette"}, "", "pixfix: option '--palette' needs a file name\n" + try_help, 2},
        {{"--palette", "NONE.BMP", "G1.BMP"}, "", "pixfix: NONE.BMP: no such file\n", 2},
        {{"--palette", "G1.BMP", "G1.BMP"},
         "",
         "pixfix: G1.BMP: not an 8-bit bitmap with a colour table\n",
         2},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        ScratchDir dir;
        write_file(dir / "G1.BMP", bitmap_24({{0xFFFFFE}}));
        const RunResult r = run_pixfix(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_file(dir / "G1.BMP"), bitmap_24({{0xFFFFFE}}));  // nothing done
    }
}

TEST(PixfixCommandLine, ImageOrMaskByOptionOrByTheFirstLetterOfTheName)
{
    // Black, white and dark grey are mask colours and palette colours alike:
    // as an image they are entries 0, 255, 120; as a mask the numbers
    // 0, 255, 120 too. Player colour E3F7FF is entry 16 both ways. Red
    // FF0000 (entry 223) is no mask colour.
    const ByteString both = bitmap_24({{0x000000, 0xFFFFFF, 0x373737, 0xE3F7FF}});
    const ByteString red = bitmap_24({{0xFF0000, 0xFFFFFF}});
    struct Case {
        std::vector<std::string> args;
        std::string name;
        ByteString input;
        int status;
    };
    const std::vector<Case> cases = {
        {{"G1.BMP"}, "G1.BMP", red, 0},           {{"S1.BMP"}, "S1.BMP", red, 1},
        {{"s1.bmp"}, "s1.bmp", red, 1},           {{"--image", "S1.BMP"}, "S1.BMP", red, 0},
        {{"--mask", "G1.BMP"}, "G1.BMP", red, 1}, {{"sub/S1.BMP"}, "sub/S1.BMP", red, 1},
        {{"Sub/G1.BMP"}, "Sub/G1.BMP", red, 0},   {{"--mask", "G1.BMP"}, "G1.BMP", both, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ScratchDir dir;
        make_dir(dir / "sub");
        make_dir(dir / "Sub");
        write_file(dir / c.name, c.input);
        const RunResult r = run_pixfix(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            // An image named G has no mask beside it, and gets none.
            const bool image_of_g = c.name.find("G1") != std::string::npos && c.args.size() == 1;
            EXPECT_EQ(r.out, c.name + ": written\n" +
                                 (image_of_g ? c.name + ": no mask made (no transparent pixel)\n" : ""));
            EXPECT_EQ(to_hex(read_file(dir / c.name)),
                      to_hex(frame_bitmap(int32_t(c.input == red ? 2 : 4),
                                          {c.input == red ? "DF FF" : "00 FF 78 10"})));
        } else {
            EXPECT_EQ(
                r.err,
                c.name + ": pixel (0, 0) has colour (255, 0, 0), which is no mask colour (1 such pixel)\n");
            EXPECT_EQ(read_file(dir / c.name), c.input);
        }
    }
}

TEST(PixfixCommandLine, APaletteOfItsOwnForMods)
{
    // The mod's palette is the game's with entry 5 (a copy of black) made
    // FFDBB3, the colour of entry 80: in it, that colour's first entry is 5.
    ByteString mod = expected_image();
    mod[54 + 5 * 4 + 0] = 0xB3;  // blue
    mod[54 + 5 * 4 + 1] = 0xDB;  // green
    mod[54 + 5 * 4 + 2] = 0xFF;  // red
    ByteString expected = mod;   // the edited frame, its 80s now 5s, under the mod's palette
    for (size_t i = 1078; i < expected.size(); ++i)
        if (expected[i] == 80) expected[i] = 5;
    for (const char* fixture : {"krita-G.BMP", "krita-G.PNG", "im-palette-G.BMP"}) {
        SCOPED_TRACE(fixture);
        ScratchDir dir;
        write_file(dir / "MOD.BMP", mod);
        const std::string name = std::string("G0050001") + extension_of(fixture);
        write_file(dir / name, editor_file(fixture));
        const RunResult r = run_pixfix(dir.path(), {"--palette=MOD.BMP", name});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(to_hex(read_file(dir / "G0050001.BMP")), to_hex(expected));
    }
    // A bitmap with the mod's palette keeps its numbers.
    ScratchDir dir;
    write_file(dir / "MOD.BMP", mod);
    write_file(dir / "G0050001.BMP", expected);
    const RunResult r = run_pixfix(dir.path(), {"--palette", "MOD.BMP", "G0050001.BMP"});
    EXPECT_EQ(r.out, "G0050001.BMP: already fine\nG0050001.BMP: no mask made (no transparent pixel)\n");
}

TEST(PixfixFiles, NamesAsGivenAndWhatIsKeptOrReplaced)
{
    ScratchDir dir;
    make_dir(dir / "frames");
    write_file(dir / "frames/G0050001.png", editor_file("pillow-G.PNG"));
    write_file(dir / "frames/G0050001.BMP", editor_file("source-G.BMP"));  // the old frame, replaced
    write_file(dir / "frames/g0050002", editor_file("krita-G.BMP"));       // no extension
    RunResult r = run_pixfix(dir.path(), {"frames/G0050001.png", "frames/g0050002"});
    EXPECT_EQ(r.out,
              "frames/G0050001.png: written as frames/G0050001.BMP\n"
              "frames/S0050001.BMP: made from frames/G0050001.png\n"  // Pillow's frame has transparency
              "frames/g0050002: written as frames/g0050002.BMP\n"
              "frames/g0050002: no mask made (no transparent pixel)\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "frames/G0050001.BMP"), expected_image());
    EXPECT_EQ(read_file(dir / "frames/g0050002.BMP"), expected_image());
    EXPECT_EQ(dir.listing(),
              (std::vector<std::string>{"frames/", "frames/G0050001.BMP", "frames/G0050001.png",
                                        "frames/S0050001.BMP", "frames/g0050002", "frames/g0050002.BMP"}));
    // The PNG's bitmap is there already: nothing is written.
    r = run_pixfix(dir.path(), {"frames/G0050001.png"});
    EXPECT_EQ(r.out, "frames/G0050001.png: already fine in frames/G0050001.BMP\n");
}

TEST(PixfixFiles, ABlankOrAnAccentInANameIsPartOfIt)
{
    ScratchDir dir;
    write_file(dir / "G frame \xC3\xA9.png", editor_file("krita-G.PNG"));
    const RunResult r = run_pixfix(dir.path(), {"G frame \xC3\xA9.png"});
    EXPECT_EQ(r.out,
              "G frame \xC3\xA9.png: written as G frame \xC3\xA9.BMP\n"
              "G frame \xC3\xA9.png: no mask made (no transparent pixel)\n");
    EXPECT_EQ(read_file(dir / "G frame \xC3\xA9.BMP"), expected_image());
}

TEST(PixfixFiles, AReplacedFileKeepsItsPermissions)
{
    if (under_runner()) GTEST_SKIP() << "POSIX permission bits";
    ScratchDir dir;
    write_file(dir / "G0050001.BMP", editor_file("krita-G.BMP"));
    ASSERT_EQ(chmod((dir / "G0050001.BMP").c_str(), 0640), 0);
    ASSERT_EQ(run_pixfix(dir.path(), {"G0050001.BMP"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "G0050001.BMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(dir / "G0050001.BMP"), expected_image());
}

}  // namespace
}  // namespace pixform::test
