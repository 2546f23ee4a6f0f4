// The names that /B forms from an image's name (folder split, centre file,
// mask bitmap) and the probes of an input bitmap's size and presence.
#include <gtest/gtest.h>

#include "commands/build_bodies.h"
#include "commands/build_inputs.h"
#include "commands/build_table.h"
#include "host/failure.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::hex;

TEST(BuildNames, SplitFolder)
{
    const struct {
        const char* path;
        const char* folder;
        const char* file;
    } cases[] = {
        {"ART\\UNITS\\G001.BMP", "ART\\UNITS\\", "G001.BMP"},
        {"D:G001.BMP", "D:", "G001.BMP"},
        {"D:\\ART\\G001.BMP", "D:\\ART\\", "G001.BMP"},
        {"ART/G001.BMP", "ART/", "G001.BMP"},
        {"ART\\SUB/G001.BMP", "ART\\SUB/", "G001.BMP"},
        {"G001.BMP", "", "G001.BMP"},
        {"ART\\", "ART\\", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::pair<std::string, std::string> parts = split_folder(c.path);
        EXPECT_EQ(parts.first, c.folder);
        EXPECT_EQ(parts.second, c.file);
    }
}

TEST(BuildNames, CentreAndMaskNames)
{
    const struct {
        const char* image;
        const char* centre;
        const char* mask;
    } cases[] = {
        {"ART\\G001.BMP", "ART\\C001.TXT", "ART\\S001.BMP"},
        {"G002.BMP", "C002.TXT", "S002.BMP"},
        {"D:G001.BMP", "D:C001.TXT", "D:S001.BMP"},
        {"ART/g001.bmp", "ART/C001.TXT", "ART/S001.bmp"},
        {"G003", ".TXT", "S003"},  // the last four characters go, whatever they are
        {"ART\\G1234", "ART\\C.TXT", "ART\\S1234"},
        {"X.BMP", "C.TXT", "S.BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(centre_file_name(c.image), c.centre);
        EXPECT_EQ(mask_file_name(c.image), c.mask);
    }
}

TEST(BuildNames, CentreNameOfShortFilePartFails)
{
    for (const char* image : {"G01", "ART\\G01", "D:G", "ART\\", ""}) {
        SCOPED_TRACE(image);
        EXPECT_THROW(centre_file_name(image), Failure);
    }
}

// The host layer reads each folder once per run and keeps what it saw, so
// every case's file is written into one folder, made before any test runs,
// before the first probe looks at it.
const test::ScratchDir PROBE_DIR;

TEST(BuildNames, ProbeBitmapSizeAndPresence)
{
    const struct {
        const char* name;
        const char* bytes;  // nullptr: no such file
        int32_t width;
        int32_t height;
        bool found;
    } cases[] = {
        {"G1.BMP",
         "42 4D 00 00 00 00 00 00 00 00 36 04 00 00 28 00 00 00"  // +0 .. +17
         "03 00 00 00 02 00 00 00",                               // +18 width 3, +22 height 2
         3, 2, true},
        {"G2.BMP",
         "42 4D 00 00 00 00 00 00 00 00 36 04 00 00 28 00 00 00"
         "40 9C 00 00 FE FF FF FF 01 00 08 00",  // width 40000, height -2, then more header
         40000, -2, true},
        {"G3.BMP",  // the height's last two bytes are past the end
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
         "05 00 00 00 07 01",
         5, 263, true},
        {"G4.BMP",  // the width's last two bytes are past the end
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 34 12", 0x1234, 0, true},
        {"G5.BMP", "42 4D 00 00 00 00 00 00 00 00", 0, 0, true},
        {"G6.BMP", "", 0, 0, false},
        {"G7.BMP", nullptr, 0, 0, false},
        {"NOPE/G8.BMP", nullptr, 0, 0, false},
    };
    for (const auto& c : cases)
        if (c.bytes) test::write_file(PROBE_DIR / c.name, hex(c.bytes));
    const std::vector<std::string> before = PROBE_DIR.listing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<int32_t, int32_t> size = probe_bitmap_size(PROBE_DIR / c.name);
        EXPECT_EQ(size.first, c.width);
        EXPECT_EQ(size.second, c.height);
        EXPECT_EQ(file_found(PROBE_DIR / c.name), c.found);
    }
    EXPECT_EQ(PROBE_DIR.listing(), before);  // probing creates nothing
}

}  // namespace
}  // namespace pixform
