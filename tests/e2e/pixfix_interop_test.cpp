// The sample's frames saved again by ImageMagick and Pillow in every form
// they write (24/32-bit, bitfields, RLE8, OS/2 headers, PNG of every colour
// type, interlaced, 16 bits a channel): pixfix must give back each frame's
// image and mask byte for byte. A missing tool skips its part, saying so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string PYTHON = "/usr/bin/python3";  // Debian's, the one that sees python3-pil
const std::string CONVERT = "/usr/bin/convert";

const std::vector<std::string> FRAME_FILES = {"G0050001", "G0050002", "G0050003", "G0050004",
                                              "S0050001", "S0050002", "S0050003", "S0050004"};

// The sample extracted into the folder.
void extract_sample(const ScratchDir& dir)
{
    write_file(dir / "SLP00500.SLP", read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP"));
    ASSERT_EQ(run_pixform(dir.path(), {"/X", "SLP00500"}).out,
              "Processing 4 images from SLP00500.SLP\r\nFinished Processing\r\n");
}

// Runs pixfix over the copies and checks each bitmap it wrote against the
// frame file it was made from.
void expect_frames_back(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& copies)
{
    std::vector<std::string> names;
    for (const auto& c : copies) names.push_back(c.first);
    const RunResult r = run_pixfix(dir.path(), names);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("nearest"), std::string::npos) << r.out;
    for (const auto& c : copies) {
        SCOPED_TRACE(c.first);
        // A name ending in .bmp is put right in place; .png gets a .BMP beside it.
        const std::string stem = c.first.substr(0, c.first.rfind('.'));
        const std::string written = c.first.substr(stem.size()) == ".bmp" ? c.first : stem + ".BMP";
        EXPECT_EQ(to_hex(read_file(dir / written)), to_hex(read_file(dir / (c.second + ".BMP"))));
    }
}

TEST(PixfixInterop, WhatImageMagickSavesComesBackAsTheFrame)
{
    if (access(CONVERT.c_str(), X_OK) != 0)
        GTEST_SKIP() << "ImageMagick's " << CONVERT << " is not installed";
    struct Form {
        std::string suffix;
        std::vector<std::string> options;
        std::string output;  // format prefix and extension
    };
    const std::vector<Form> forms = {
        {"-24", {"-type", "TrueColor"}, "BMP3:%.bmp"},      // 24 bits, 40-byte header
        {"-32", {"-type", "TrueColorAlpha"}, "BMP:%.bmp"},  // 32-bit bitfields, 124-byte header
        {"-rle", {"-type", "Palette"}, "BMP3:%.bmp"},       // RLE8
        {"-plain", {"-type", "Palette", "-compress", "None"}, "BMP3:%.bmp"},  // 8 bits uncompressed
        {"-os2", {}, "BMP2:%.bmp"},                                           // 12-byte header
        {"-rgb", {}, "PNG24:%.png"},
        // Without -alpha opaque, ImageMagick 6 writes a few pixels of these
        // bitmaps fully transparent, which pixfix rightly takes as entry 0.
        {"-rgba", {"-alpha", "opaque"}, "PNG32:%.png"},
        {"-pal", {}, "PNG8:%.png"},
        {"-interlaced", {"-interlace", "PNG"}, "PNG24:%.png"},
        {"-16", {}, "PNG48:%.png"},
    };
    ScratchDir dir;
    extract_sample(dir);
    std::vector<std::pair<std::string, std::string>> copies;
    for (const std::string& frame : FRAME_FILES)
        for (const Form& f : forms) {
            std::string out = f.output;
            out.replace(out.find('%'), 1, frame + f.suffix);
            std::vector<std::string> argv{CONVERT, frame + ".BMP"};
            argv.insert(argv.end(), f.options.begin(), f.options.end());
            argv.push_back(out);
            ASSERT_EQ(run_command(dir.path(), argv).status, 0) << out;
            copies.emplace_back(out.substr(out.find(':') + 1), frame);
        }
    expect_frames_back(dir, copies);
}

TEST(PixfixInterop, WhatPillowSavesComesBackAsTheFrame)
{
    ScratchDir probe;
    if (run_command(probe.path(), {PYTHON, "-c", "import PIL"}).status != 0)
        GTEST_SKIP() << "Pillow is not installed for " << PYTHON;
    // RGB and palette PNG, RGBA PNG with the mask's transparent pixels
    // fully transparent, and a 24-bit bitmap.
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "for frame in sys.argv[1:]:\n"
        "    im = Image.open(frame + '.BMP')\n"
        "    im.convert('RGB').save(frame + '-rgb.png')\n"
        "    im.save(frame + '-pal.png')\n"
        "    im.convert('RGB').save(frame + '-24.bmp')\n"
        "    rgba = im.convert('RGBA')\n"
        "    mask = Image.open('S' + frame[1:] + '.BMP')\n"
        "    alpha = Image.new('L', mask.size)\n"
        "    alpha.putdata([0 if i == 0 else 255 for i in mask.getdata()])\n"
        "    rgba.putalpha(alpha)\n"
        "    rgba.save(frame + '-rgba.png')\n";
    ScratchDir dir;
    extract_sample(dir);
    write_file(dir / "save.py", script);
    std::vector<std::string> argv{PYTHON, "save.py"};
    argv.insert(argv.end(), FRAME_FILES.begin(), FRAME_FILES.end());
    ASSERT_EQ(run_command(dir.path(), argv).status, 0);
    std::vector<std::pair<std::string, std::string>> copies;
    for (const std::string& frame : FRAME_FILES)
        for (const char* suffix : {"-rgb.png", "-pal.png", "-24.bmp", "-rgba.png"})
            copies.emplace_back(frame + suffix, frame);
    expect_frames_back(dir, copies);
}

}  // namespace
}  // namespace pixform::test
