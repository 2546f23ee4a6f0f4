// The shipped sample sprite: its generator must reproduce the committed file
// byte for byte, and the program must extract and list it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/sample_sprite.h"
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
    // An unset PATH is taken as an empty one: the loop then makes a single pass, tries nothing and
    // the result is "".
    std::string dirs = path ? path : "";
    size_t start = 0;
    // The test is <= so that the last entry, which has no colon after it, also ends in a normal
    // exit. For "/a:/b" (size 5), start goes 0, 3, 6, and 6 stops the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/python3";
        // An empty entry, as in "/a::/b", has end equal to start and is passed over; otherwise it
        // would turn into "/python3" in the root directory.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

TEST(Sample, GeneratorReproducesTheCommittedFile)
{
    const std::string interpreter = python();
    // Stops here when python() found nothing, since its empty result would otherwise be run as the
    // command.
    ASSERT_FALSE(interpreter.empty()) << "no python3 found";
    ScratchDir dir;
    const test::RunResult r =
        test::run_command(dir.path(), {interpreter, SAMPLES + "/make_sample.py", dir / "SLP00500.SLP"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const ByteString made = test::read_file(dir / "SLP00500.SLP");
    const ByteString committed = test::read_file(SAMPLES + "/SLP00500.SLP");
    EXPECT_EQ(made.size(), committed.size());
    // Compared inside EXPECT_TRUE so that a mismatch prints this message and not both files'
    // bytes; the size check above still gives numbers.
    EXPECT_TRUE(made == committed) << "samples/SLP00500.SLP differs from what make_sample.py writes";
}

TEST(Sample, ExtractsToThreeFilesPerFrame)
{
    ScratchDir dir;
    // Works on a copy in the scratch directory, which is why the input itself appears as the
    // thirteenth name in the expected listing.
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

    for (int n = 1; n <= 4; ++n) {
        const test::SampleFrame& f = test::SAMPLE_FRAMES[n - 1];
        // The stem is the sprite's five digits plus a two-digit frame number, so the fixed "0"
        // before n holds only for frames 1 to 9.
        const std::string stem = "005000" + std::to_string(n);
        SCOPED_TRACE(stem);
        EXPECT_EQ(test::as_string(test::read_file(dir / ("C" + stem + ".TXT"))), f.centre_file);
        EXPECT_EQ(test::read_file(dir / ("G" + stem + ".BMP")).size(), f.bitmap_size);
        EXPECT_EQ(test::read_file(dir / ("S" + stem + ".BMP")).size(), f.bitmap_size);
    }
}

// Frame 4, the flag, as the sample's frames give it.
TEST(Sample, FlagFramePixels)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00500.SLP", test::read_file(SAMPLES + "/SLP00500.SLP"));
    ASSERT_EQ(test::run_pixform(dir.path(), {"/E4", "SLP00500"}).status, 0);
    const ByteString g = test::read_file(dir / "G0050004.BMP");
    const ByteString s = test::read_file(dir / "S0050004.BMP");
    // 1078 bytes of header and palette plus 56 bytes of stored rows make 1134. Both size checks
    // must end the test on failure, because begin() + 1078 below would run past the end of a
    // shorter file.
    ASSERT_EQ(g.size(), 1134u);
    ASSERT_EQ(s.size(), 1134u);
    // Both sides go through to_hex so that a failure shows readable digits.
    EXPECT_EQ(to_hex(ByteString(g.begin() + 1078, g.end())), to_hex(test::hex(test::SAMPLE_FRAME_4_PIXELS)));
    EXPECT_EQ(to_hex(ByteString(s.begin() + 1078, s.end())), to_hex(test::hex(test::SAMPLE_FRAME_4_MASK)));
}

TEST(Sample, ListsItsFourFrames)
{
    ScratchDir dir;
    test::write_file(dir / "SLP00500.SLP", test::read_file(SAMPLES + "/SLP00500.SLP"));
    const test::RunResult r = test::run_pixform(dir.path(), {"/L", "SLP00500"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, test::sample_listing());
}

}  // namespace
}  // namespace pixform
