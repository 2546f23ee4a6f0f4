// The edit step between /X and /B, run as the program on bitmaps as real
// editors save them (tests/data/editors) and small made ones: refusals before
// the output gets a byte, palette notices, the painted frame built exactly,
// and an output file held against a second build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string EDITORS = std::string(PIXFORM_TEST_DATA) + "/editors/";

ByteString editor_file(const std::string& name) { return read_file(EDITORS + name); }

void put32(ByteString& b, size_t at, uint32_t v)
{
    for (size_t k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// A 9 x 12 bitmap header of the given depth and compression with a 40-byte
// information header and no colour table, then `body` bytes of 0. What the
// build must do with it depends on the two fields alone.
ByteString made_bitmap(uint16_t bits, uint32_t compression, size_t body)
{
    ByteString b(54 + body, 0);
    b[0] = 'B';  // +0 signature
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));  // +2 file size
    put32(b, 10, 54);                 // +10 pixel data offset
    put32(b, 14, 40);                 // +14 information header size
    put32(b, 18, 9);                  // +18 width
    put32(b, 22, 12);                 // +22 height
    b[26] = 1;                        // +26 planes
    b[28] = uint8_t(bits);            // +28 bits per pixel
    b[29] = uint8_t(bits >> 8);
    put32(b, 30, compression);  // +30 compression
    return b;
}

// The edited frame as the build must see it: the image, its mask and the
// centre file under the names /X gives frame 1 of SLP00500.SLP.
void write_frame(const ScratchDir& dir, const ByteString& image, const ByteString& mask)
{
    write_file(dir / "G0050001.BMP", image);
    write_file(dir / "S0050001.BMP", mask);
    write_file(dir / "C0050001.TXT", editor_file("source-C.TXT"));
}

const std::string BUILT = "Processing 1 images into file SLP00501.SLP\r\nFinished Processing\r\n";

// The painted frame comes back from the built file: the mask exactly as
// painted, the image as painted except that shadow pixels come back as
// index 120 (a shadow run stores no colour).
void expect_edited_frame_back(const ScratchDir& dir)
{
    ScratchDir back;
    write_file(back / "SLP00501.SLP", read_file(dir / "SLP00501.SLP"));
    const RunResult x = run_pixform(back.path(), {"/X", "SLP00501"});
    EXPECT_EQ(x.out, "Processing 1 images from SLP00501.SLP\r\nFinished Processing\r\n");
    ByteString image = editor_file("expected-G.BMP");
    for (int y = 0; y <= 2; ++y)      // the shadow rectangle of the mask edit,
        for (int x = 6; x <= 8; ++x)  // top-down, in a bottom-up file of stride 12
            image[size_t(1078 + (11 - y) * 12 + x)] = 120;
    EXPECT_EQ(to_hex(read_file(back / "G0050101.BMP")), to_hex(image));
    EXPECT_EQ(to_hex(read_file(back / "S0050101.BMP")), to_hex(editor_file("expected-S.BMP")));
    EXPECT_EQ(as_string(read_file(back / "C0050101.TXT")), " 4 , 11 \r\n");
}

TEST(EditStep, RefusesBitmapsItWouldGarbleAndBuildsOnceTheyArePutRight)
{
    struct Kind {
        const char* name;
        ByteString bytes;
    };
    const Kind KINDS[] = {
        {"24-bit, GIMP in RGB mode", editor_file("gimp-rgb-G.BMP")},
        {"24-bit, Krita", editor_file("krita-G.BMP")},
        {"32-bit bitfields, ImageMagick's default (image)", editor_file("im-default-G.BMP")},
        {"32-bit bitfields, ImageMagick's default (mask)", editor_file("im-default-S.BMP")},
        {"32-bit, no compression", made_bitmap(32, 0, 9 * 12 * 4)},
        {"16-bit", made_bitmap(16, 0, 20 * 12)},
        {"4-bit, ImageMagick -type Palette (image)", editor_file("im-palette-G.BMP")},
        {"4-bit, ImageMagick -type Palette (mask)", editor_file("im-palette-S.BMP")},
        {"4-bit, GIMP back to Indexed", editor_file("gimp-reindexed-G.BMP")},
        {"1-bit", made_bitmap(1, 0, 4 * 12)},
        {"RLE8, GIMP", editor_file("gimp-rle-G.BMP")},
        {"RLE8, ImageMagick", editor_file("im-palette-rle-G.BMP")},
        {"RLE4", made_bitmap(4, 2, 64)},
        {"8-bit with bitfields declared", made_bitmap(8, 3, 12 * 12)},
    };
    const ByteString good_image = editor_file("expected-G.BMP");
    const ByteString good_mask = editor_file("expected-S.BMP");
    for (const Kind& kind : KINDS) {
        for (const bool as_mask : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (as_mask ? ", as the mask" : ", as the image"));
            ScratchDir dir;
            write_frame(dir, as_mask ? good_image : kind.bytes, as_mask ? kind.bytes : good_mask);
            const std::vector<std::string> before = dir.listing();

            const RunResult refused = run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"});
            EXPECT_EQ(refused.status, 0);
            EXPECT_EQ(refused.out, std::string(as_mask ? "S0050001.BMP" : "G0050001.BMP") +
                                       " is not an uncompressed 8-bit bitmap!\r\n");
            std::vector<std::string> after = before;
            after.push_back("SLP00501.SLP");
            EXPECT_EQ(dir.listing(), after);
            EXPECT_TRUE(read_file(dir / "SLP00501.SLP").empty());

            // Saved again as it should be, the same command builds into the
            // empty file the refusal left.
            write_frame(dir, good_image, good_mask);
            EXPECT_EQ(run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"}).out, BUILT);
            expect_edited_frame_back(dir);
        }
    }
}

TEST(EditStep, RefusalNamesTheFileAsTheBuildFoundItEvenWhenSilent)
{
    const ByteString good_image = editor_file("expected-G.BMP");
    const ByteString good_mask = editor_file("expected-S.BMP");
    const ByteString bad = editor_file("krita-G.BMP");
    struct Case {
        const char* name;
        bool bad_mask;
        std::vector<std::string> args;
        std::string out;
    };
    const Case CASES[] = {
        {"plain name, .BMP added", false, {"/B", "NEW", "ART\\G0050001"}, "ART\\G0050001.BMP"},
        {"wildcard in a folder", false, {"/B", "NEW", "ART\\G*.BMP"}, "ART\\G0050001.BMP"},
        {"mask of a wildcard entry", true, {"/B", "NEW", "ART\\G*.BMP"}, "ART\\S0050001.BMP"},
        {"list file", true, {"/B", "NEW", "@LIST.TXT"}, "ART\\S0050001.BMP"},
        {"silent", false, {"/S", "/B", "NEW", "ART\\G0050001"}, "ART\\G0050001.BMP"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        make_dir(dir / "ART");
        write_file(dir / "ART/G0050001.BMP", c.bad_mask ? good_image : bad);
        write_file(dir / "ART/S0050001.BMP", c.bad_mask ? bad : good_mask);
        write_file(dir / "ART/C0050001.TXT", editor_file("source-C.TXT"));
        write_file(dir / "LIST.TXT", "ART\\G0050001\r\n");
        const RunResult r = run_pixform(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out + " is not an uncompressed 8-bit bitmap!\r\n");
        EXPECT_TRUE(read_file(dir / "NEW.SLP").empty());
    }
}

TEST(EditStep, OnlyFilesThatBeginWithBmAndHoldBothFieldsAreChecked)
{
    // A 0 x 0 frame: whatever the header says, there are no rows to read.
    auto tiny = [](const char* signature, size_t size, uint16_t bits) {
        ByteString b(size, 0);
        b[0] = uint8_t(signature[0]);
        b[1] = uint8_t(signature[1]);
        if (size > 28) b[28] = uint8_t(bits);
        return b;
    };
    struct Case {
        const char* name;
        ByteString image;
        std::string out;
    };
    const std::string refused = "G001.BMP is not an uncompressed 8-bit bitmap!\r\n";
    const std::string built = "Processing 1 images into file NEW.SLP\r\nFinished Processing\r\n";
    const Case CASES[] = {
        {"BM, 34 bytes, 24-bit", tiny("BM", 34, 24), refused},
        {"BM, 33 bytes: the compression's last byte is missing", tiny("BM", 33, 24), built},
        {"no BM, 24-bit", tiny("XY", 1078, 24), built},
        {"BA (an OS/2 array), 24-bit", tiny("BA", 1078, 24), built},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "G001.BMP", c.image);
        write_file(dir / "S001.BMP", tiny("XY", 34, 0));
        write_file(dir / "C001.TXT", " 0 , 0 \r\n");
        EXPECT_EQ(run_pixform(dir.path(), {"/B", "NEW", "G001"}).out, c.out);
        // "2.0N", one frame, the comment, one record of a 0 x 0 frame whose
        // empty block starts right behind the table.
        EXPECT_EQ(read_file(dir / "NEW.SLP").size(), c.out == built ? size_t(64) : size_t(0));
    }
}

// The expected frame with its colour table changed by `change`.
ByteString with_palette(const char* file, void (*change)(ByteString&))
{
    ByteString b = editor_file(file);
    change(b);
    return b;
}

TEST(EditStep, NamesAColourTableThatIsNotTheGamesAndBuildsFromTheNumbers)
{
    const std::string IMAGE_NOTICE =
        "G0050001.BMP: palette is not the game's; pixels keep their colour numbers\r\n";
    const std::string MASK_NOTICE =
        "S0050001.BMP: palette is not the game's; pixels keep their colour numbers\r\n";
    // Entry 80 (at 54 + 320) and entry 81 swap their colours: the pixels
    // painted with 80 now show 81's colour in an editor.
    auto swap_80_81 = [](ByteString& b) {
        for (size_t k = 0; k < 4; ++k) std::swap(b[374 + k], b[378 + k]);
    };
    auto red_of_255 = [](ByteString& b) { b[54 + 4 * 255 + 2] = 0xFE; };
    auto fourth_bytes = [](ByteString& b) {
        for (size_t i = 0; i < 256; ++i) b[54 + 4 * i + 3] = 0xFF;
    };
    struct Case {
        const char* name;
        ByteString image, mask;
        std::vector<std::string> args;
        std::string notices;
    };
    const std::vector<std::string> BUILD = {"/B", "SLP00501", "G0050001"};
    const ByteString image = editor_file("expected-G.BMP");
    const ByteString mask = editor_file("expected-S.BMP");
    const Case CASES[] = {
        {"as /X writes them", image, mask, BUILD, ""},
        {"GIMP kept in Indexed mode (124-byte header)", editor_file("gimp-indexed-G.BMP"),
         editor_file("gimp-indexed-S.BMP"), BUILD, ""},
        {"renumbered image", with_palette("expected-G.BMP", swap_80_81), mask, BUILD, IMAGE_NOTICE},
        {"renumbered mask", image, with_palette("expected-S.BMP", swap_80_81), BUILD, MASK_NOTICE},
        {"one byte of the last entry", with_palette("expected-G.BMP", red_of_255),
         with_palette("expected-S.BMP", red_of_255), BUILD, IMAGE_NOTICE + MASK_NOTICE},
        {"fourth bytes are not compared", with_palette("expected-G.BMP", fourth_bytes),
         with_palette("expected-S.BMP", fourth_bytes), BUILD, ""},
        {"named twice, noted once",
         with_palette("expected-G.BMP", swap_80_81),
         mask,
         {"/B", "SLP00501", "G0050001", "G0050001.BMP"},
         IMAGE_NOTICE},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_frame(dir, c.image, c.mask);
        const RunResult r = run_pixform(dir.path(), c.args);
        const size_t frames = c.args.size() - 2;
        EXPECT_EQ(r.out, c.notices + "Processing " + std::to_string(frames) +
                             " images into file SLP00501.SLP\r\nFinished Processing\r\n");
        if (frames == 1) expect_edited_frame_back(dir);

        ScratchDir quiet;  // silent: no notice, the same file
        write_frame(quiet, c.image, c.mask);
        EXPECT_EQ(run_pixform(quiet.path(), {"/S", "/B", "SLP00501", "G0050001"}).out, "");
        if (frames == 1) {
            EXPECT_EQ(read_file(quiet / "SLP00501.SLP"), read_file(dir / "SLP00501.SLP"));
        }
    }
}

TEST(EditStep, ComparesOnlyTheEntriesTheFileHolds)
{
    // 0 x 0 frames whose files end inside their colour table, or whose
    // header counts fewer colours in use than 256.
    auto table_file = [](size_t size, uint32_t colours_used, int changed_entry) {
        ByteString b(size, 0);
        const ByteString palette = game_palette();
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 14, 40);  // +14 information header size; +18 width 0, +22 height 0
        b[26] = 1;
        b[28] = 8;                   // +28 bits per pixel, +30 no compression
        put32(b, 46, colours_used);  // +46 colours used
        for (size_t i = 54; i < size && i - 54 < palette.size(); ++i) b[i] = palette[i - 54];
        if (changed_entry >= 0 && size_t(54 + 4 * changed_entry) < size)
            b[size_t(54 + 4 * changed_entry)] ^= 1;
        return b;
    };
    struct Case {
        const char* name;
        ByteString image;
        bool noticed;
    };
    const Case CASES[] = {
        {"ends after two entries, both the game's", table_file(62, 0, -1), false},
        {"ends after two entries, the second not the game's", table_file(62, 0, 1), true},
        {"ends inside entry 2, whose blue byte differs", table_file(63, 0, 2), true},
        {"16 colours in use, entry 20 not the game's", table_file(1078, 16, 20), false},
        {"16 colours in use, entry 15 not the game's", table_file(1078, 16, 15), true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / "G001.BMP", c.image);
        write_file(dir / "S001.BMP", table_file(1078, 0, -1));
        write_file(dir / "C001.TXT", " 0 , 0 \r\n");
        EXPECT_EQ(run_pixform(dir.path(), {"/B", "NEW", "G001"}).out,
                  std::string(
                      c.noticed ? "G001.BMP: palette is not the game's; pixels keep their colour numbers\r\n"
                                : "") +
                      "Processing 1 images into file NEW.SLP\r\nFinished Processing\r\n");
    }
}

TEST(EditStep, AMaskThatIsMissingIsStillReportedWhenItsFrameIsWritten)
{
    ScratchDir dir;
    write_file(dir / "G0050001.BMP", editor_file("expected-G.BMP"));
    write_file(dir / "C0050001.TXT", editor_file("source-C.TXT"));
    EXPECT_EQ(run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"}).out,
              "Processing 1 images into file SLP00501.SLP\r\nS0050001.BMP not found!\r\n");
}

// Another build holds the output file: it has taken the file (made it, or
// found it empty) and not yet written it. This build must stop without
// writing, and the same command builds once the other lets go.
TEST(EditStep, AnOutputFileThatAnotherBuildHoldsIsNotWritten)
{
    ScratchDir dir;
    write_frame(dir, editor_file("expected-G.BMP"), editor_file("expected-S.BMP"));
    const int fd = ::open((dir / "SLP00501.SLP").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &whole), 0);
    const std::vector<std::string> held = dir.listing();

    const RunResult second = run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "SLP00501.SLP already exists!\r\n");
    EXPECT_EQ(dir.listing(), held);
    EXPECT_TRUE(read_file(dir / "SLP00501.SLP").empty());

    // The holder writes its own build, then lets go; the file keeps it.
    const std::string first = "the first build's bytes";
    ASSERT_EQ(::pwrite(fd, first.data(), first.size(), 0), ssize_t(first.size()));
    ::close(fd);
    EXPECT_EQ(run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"}).out,
              "SLP00501.SLP already exists!\r\n");
    EXPECT_EQ(as_string(read_file(dir / "SLP00501.SLP")), first);

    // A link to a file that does not exist yet makes that file, as before.
    if (std::getenv("PIXFORM_TEST_RUNNER") == nullptr) {
        ScratchDir linked;
        write_frame(linked, editor_file("expected-G.BMP"), editor_file("expected-S.BMP"));
        ASSERT_EQ(::symlink("TARGET.SLP", (linked / "SLP00501.SLP").c_str()), 0);
        EXPECT_EQ(run_pixform(linked.path(), {"/B", "SLP00501", "G0050001"}).out, BUILT);
        EXPECT_EQ(read_file(linked / "TARGET.SLP"), read_file(linked / "SLP00501.SLP"));
        EXPECT_FALSE(read_file(linked / "TARGET.SLP").empty());
    }

    // An empty file that nobody holds is taken as before.
    write_file(dir / "SLP00501.SLP", "");
    EXPECT_EQ(run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"}).out, BUILT);
    expect_edited_frame_back(dir);
}

// The Pillow example of the README, run as a modder would: /X the sample,
// run the script in that folder, /B frame 1, and the edit comes back.
TEST(EditStep, ThePillowExampleOfTheReadmeBuildsThePaintedFrame)
{
    const std::string python = "/usr/bin/python3";  // Debian's, the one that sees python3-pil
    ScratchDir probe;
    if (run_command(probe.path(), {python, "-c", "import PIL"}).status != 0) {
        const char* allow = std::getenv("PIXFORM_ALLOW_MISSING_TOOLS");
        if (allow && std::string(allow) == "1") GTEST_SKIP() << "Pillow missing for " << python;
        FAIL() << "Pillow missing for " << python
               << " (install python3-pil, or set PIXFORM_ALLOW_MISSING_TOOLS=1)";
    }
    const std::string readme = as_string(read_file(std::string(PIXFORM_SOURCE_DIR) + "/README.md"));
    const size_t section = readme.find("Editing with Pillow");
    ASSERT_NE(section, std::string::npos);
    const size_t start = readme.find("```python\n", section);
    ASSERT_NE(start, std::string::npos);
    const size_t end = readme.find("```\n", start + 10);
    ASSERT_NE(end, std::string::npos);
    const std::string script = readme.substr(start + 10, end - start - 10);

    ScratchDir dir;
    write_file(dir / "SLP00500.SLP", read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP"));
    ASSERT_EQ(run_pixform(dir.path(), {"/X", "SLP00500"}).status, 0);
    write_file(dir / "EDIT.PY", script);
    ASSERT_EQ(run_command(dir.path(), {python, "EDIT.PY"}).status, 0);
    EXPECT_EQ(run_pixform(dir.path(), {"/B", "SLP00501", "G0050001"}).out, BUILT);
    expect_edited_frame_back(dir);
}

}  // namespace
}  // namespace pixform::test
