// /B raises its soft limit of open files to the hard one and holds each
// frame's bitmaps open from the input check to the frame's body while they
// fit the limit: with a low limit the later frames are read by name, and
// the build is the same. The frames are the sample's, whose sizes, centres
// and frame 4 are worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/sample_sprite.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

// A number item as /L prints it, and the blanks up to the next zone.
std::string item(int value, bool last)
{
    const std::string text = " " + std::to_string(value) + " ";
    return last ? text + "\r\n" : text + std::string(14 - text.size(), ' ');
}

std::string stem(int frame)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", frame);
    return std::string("00500") + text;
}

// The built file of `count` frames, the sample's four in turn: its /L
// table, and frames 4, 8, 36 and 40 extracted again.
void check_built(const ScratchDir& dir, int count)
{
    std::string table =
        "Img #         X Size        Y Size        X Center      YCenter\r\n"
        "-----         ------        ------        --------      -------\r\n";
    for (int n = 1; n <= count; ++n) {
        const SampleFrame& f = SAMPLE_FRAMES[(n - 1) % 4];
        table += item(n, false) + item(f.width, false) + item(f.height, false) + item(f.x, false) +
                 item(f.y, true);
    }
    EXPECT_EQ(run_pixform(dir.path(), {"/L", "SLP00501"}).out, table);
    for (int n : {4, 8, 36, 40}) {  // held and read by name
        SCOPED_TRACE("frame " + std::to_string(n));
        ScratchDir check;
        write_file(check / "SLP00501.SLP", read_file(dir / "SLP00501.SLP"));
        ASSERT_EQ(run_pixform(check.path(), {"/E" + std::to_string(n), "SLP00501"}).status, 0);
        const ByteString g = read_file(check / ("G00501" + stem(n).substr(5) + ".BMP"));
        ASSERT_EQ(g.size(), 1134u);
        EXPECT_EQ(to_hex(ByteString(g.begin() + 1078, g.end())), to_hex(hex(SAMPLE_FRAME_4_PIXELS)));
    }
}

TEST(BuildHeld, FramesBeyondTheOpenFileLimitAreReadByName)
{
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr)
        GTEST_SKIP() << "the open-file limit is the POSIX host's";
    // 40 frames from the sample's four, in turn.
    ScratchDir dir;
    ScratchDir sample;
    write_file(sample / "SLP00500.SLP", read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP"));
    ASSERT_EQ(run_pixform(sample.path(), {"/X", "SLP00500"}).status, 0);
    const int COUNT = 40;
    for (int n = 1; n <= COUNT; ++n) {
        const std::string from = stem((n - 1) % 4 + 1), to = stem(n);
        for (const char* kind : {"G", "S"})
            write_file(dir / (kind + to + ".BMP"), read_file(sample / (kind + from + ".BMP")));
        write_file(dir / ("C" + to + ".TXT"), read_file(sample / ("C" + from + ".TXT")));
    }

    // 24 open files: up to 12 held (half, so low a limit). 100: all but 32
    // (about 32 frames held, the rest read by name). A soft limit of 24 alone: raised to
    // the hard one.
    const std::string binary = PIXFORM_BINARY;
    for (const char* limit : {"ulimit -n 24", "ulimit -n 100", "ulimit -S -n 24"}) {
        SCOPED_TRACE(limit);
        ::remove((dir / "SLP00501.SLP").c_str());
        const RunResult r = run_command(
            dir.path(), {"sh", "-c", std::string(limit) + " && exec \"$0\" /B SLP00501 'G*.BMP'", binary});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Processing 40 images into file SLP00501.SLP\r\nFinished Processing\r\n");
        check_built(dir, COUNT);
    }
}

}  // namespace
}  // namespace pixform::test
