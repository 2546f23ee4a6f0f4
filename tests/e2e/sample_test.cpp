// The shipped sample sprite: its generator must reproduce the committed file
// byte for byte, and the program must extract and list it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform {
namespace {

using test::ByteString;
using test::ScratchDir;
using test::to_hex;

const std::string SAMPLES = std::string(PIXFORM_SOURCE_DIR) + "/samples";

// Debian's interpreter first, else the first python3 on PATH.
std::string python()
{
    if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/python3";
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

TEST(Sample, GeneratorReproducesTheCommittedFile)
{
    const std::string interpreter = python();
    ASSERT_FALSE(interpreter.empty()) << "no python3 found";
    ScratchDir dir;
    const test::RunResult r =
        test::run_command(dir.path(), {interpreter, SAMPLES + "/make_sample.py", dir / "SLP00500.SLP"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const ByteString made = test::read_file(dir / "SLP00500.SLP");
    const ByteString committed = test::read_file(SAMPLES + "/SLP00500.SLP");
    EXPECT_EQ(made.size(), committed.size());
    EXPECT_TRUE(made == committed) << "samples/SLP00500.SLP differs from what make_sample.py writes";
}

TEST(Sample, ExtractsToThreeFilesPerFrame)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00500.SLP", test::read_file(SAMPLES + "/SLP00500.SLP"));
    const test::RunResult r = test::run_pixform(dir.path(), {"/X", "SLP00500"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 4 images from SLP00500.SLP\r\nFinished Processing\r\n");
    const std::vector<std::string> expected = {
        "C0050001.TXT", "C0050002.TXT", "C0050003.TXT", "C0050004.TXT", "G0050001.BMP",
        "G0050002.BMP", "G0050003.BMP", "G0050004.BMP", "S0050001.BMP", "S0050002.BMP",
        "S0050003.BMP", "S0050004.BMP", "SLP00500.SLP",
    };
    ASSERT_EQ(dir.listing(), expected);

    struct Frame {
        const char* stem;
        const char* centre;  // the centre file's bytes
        size_t bitmap_size;  // 1078 + height x width rounded up to 4
    };
    const Frame frames[] = {
        {"0050001", "20 34 20 2C 20 31 31 20 0D 0A", 1078 + 12 * 12},  // 9 x 12, centre 4, 11
        {"0050002", "20 36 20 2C 20 34 20 0D 0A", 1078 + 5 * 16},      // 13 x 5, centre 6, 4
        {"0050003", "20 31 20 2C 20 37 20 0D 0A", 1078 + 8 * 96},      // 96 x 8, centre 1, 7
        {"0050004", "20 30 20 2C 20 36 20 0D 0A", 1078 + 7 * 8},       // 6 x 7, centre 0, 6
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.stem);
        const std::string stem = f.stem;
        EXPECT_EQ(to_hex(test::read_file(dir / ("C" + stem + ".TXT"))), f.centre);
        EXPECT_EQ(test::read_file(dir / ("G" + stem + ".BMP")).size(), f.bitmap_size);
        EXPECT_EQ(test::read_file(dir / ("S" + stem + ".BMP")).size(), f.bitmap_size);
    }
}

// The flag, frame 4, worked out from the generator's commands: a pole of
// colour 0x38 with player colours 0 to 5 and one shadow pixel, an empty
// row above and below; 8-byte stored rows, bottom row first.
TEST(Sample, FlagFramePixels)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00500.SLP", test::read_file(SAMPLES + "/SLP00500.SLP"));
    ASSERT_EQ(test::run_pixform(dir.path(), {"/E4", "SLP00500"}).status, 0);
    const ByteString g = test::read_file(dir / "G0050004.BMP");
    const ByteString s = test::read_file(dir / "S0050004.BMP");
    ASSERT_EQ(g.size(), 1134u);
    ASSERT_EQ(s.size(), 1134u);
    EXPECT_EQ(to_hex(ByteString(g.begin() + 1078, g.end())),
              to_hex(test::hex("00 00 00 00 00 00 00 00"      // row 6: empty
                               "38 00 00 00 00 00 00 00"      // row 5: pole
                               "38 00 00 00 00 00 00 00"      // row 4: pole
                               "38 13 12 11 10 78 00 00"      // row 3: PlayerCopy 3 2 1 0, shadow
                               "38 15 15 15 15 00 00 00"      // row 2: PlayerFill 4 of 5
                               "38 10 11 12 13 00 00 00"      // row 1: PlayerCopy 0 1 2 3
                               "00 00 00 00 00 00 00 00")));  // row 0: empty
    EXPECT_EQ(to_hex(ByteString(s.begin() + 1078, s.end())), to_hex(test::hex("00 00 00 00 00 00 00 00"
                                                                              "FF 00 00 00 00 00 00 00"
                                                                              "FF 00 00 00 00 00 00 00"
                                                                              "FF 13 12 11 10 78 00 00"
                                                                              "FF 15 15 15 15 00 00 00"
                                                                              "FF 10 11 12 13 00 00 00"
                                                                              "00 00 00 00 00 00 00 00")));
}

TEST(Sample, ListsItsFourFrames)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00500.SLP", test::read_file(SAMPLES + "/SLP00500.SLP"));
    const test::RunResult r = test::run_pixform(dir.path(), {"/L", "SLP00500"});
    EXPECT_EQ(r.status, 0);
    const std::string s11(11, ' '), s10(10, ' ');
    std::string expected =
        "Img #         X Size        Y Size        X Center      YCenter\r\n"
        "-----         ------        ------        --------      -------\r\n";
    expected += " 1 " + s11 + " 9 " + s11 + " 12 " + s10 + " 4 " + s11 + " 11 \r\n";
    expected += " 2 " + s11 + " 13 " + s10 + " 5 " + s11 + " 6 " + s11 + " 4 \r\n";
    expected += " 3 " + s11 + " 96 " + s10 + " 8 " + s11 + " 1 " + s11 + " 7 \r\n";
    expected += " 4 " + s11 + " 6 " + s11 + " 7 " + s11 + " 0 " + s11 + " 6 \r\n";
    EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace pixform
