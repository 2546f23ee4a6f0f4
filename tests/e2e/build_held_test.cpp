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

// 40 frames from the sample's four, in turn, as G, S and C files in `dir`.
void write_frames(const ScratchDir& dir, int count)
{
    ScratchDir sample;
    write_file(sample / "SLP00500.SLP", read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP"));
    ASSERT_EQ(run_pixform(sample.path(), {"/X", "SLP00500"}).status, 0);
    for (int n = 1; n <= count; ++n) {
        const std::string from = stem((n - 1) % 4 + 1), to = stem(n);
        for (const char* kind : {"G", "S"})
            write_file(dir / (kind + to + ".BMP"), read_file(sample / (kind + from + ".BMP")));
        write_file(dir / ("C" + to + ".TXT"), read_file(sample / ("C" + from + ".TXT")));
    }
}

// /B of every G file in `dir` under a shell's limit of open files.
RunResult build_under(const ScratchDir& dir, const std::string& limit)
{
    ::remove((dir / "SLP00501.SLP").c_str());
    return run_command(dir.path(), {"sh", "-c", limit + " && exec \"$0\" /B SLP00501 'G*.BMP'",
                                    std::string(PIXFORM_BINARY)});
}

const char* const LIMITS[] = {"ulimit -n 24", "ulimit -n 100", "ulimit -S -n 24"};

TEST(BuildHeld, FramesBeyondTheOpenFileLimitAreReadByName)
{
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr)
        GTEST_SKIP() << "the open-file limit is the POSIX host's";
    ScratchDir dir;
    const int COUNT = 40;
    write_frames(dir, COUNT);

    // 24 open files: up to 12 held (half, so low a limit). 100: half too
    // (about 23 frames held, the rest read by name). A soft limit of 24 alone: raised to
    // the hard one.
    for (const char* limit : LIMITS) {
        SCOPED_TRACE(limit);
        const RunResult r = build_under(dir, limit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Processing 40 images into file SLP00501.SLP\r\nFinished Processing\r\n");
        check_built(dir, COUNT);
    }
}

// Past the limit the frames are made as their bitmaps are checked; what a
// build prints and leaves is the same: the mask notice of frame 38 at its
// place, and frame 41, a gap of 4096 that no command holds, failing after
// frame 40's block, under every limit as without one.
TEST(BuildHeld, FramesBeyondTheLimitNameTheirMasksAndFailAsHeldOnes)
{
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr)
        GTEST_SKIP() << "the open-file limit is the POSIX host's";
    ScratchDir dir;
    write_frames(dir, 40);
    ByteString mask_38 = read_file(dir / ("S" + stem(38) + ".BMP"));
    mask_38[1078] = 0x30;  // the bottom row's first pixel: no mask value
    write_file(dir / ("S" + stem(38) + ".BMP"), mask_38);
    // Frame 41, 4099 x 1: an opaque pixel, a gap of 4096, an opaque pixel.
    ByteString rows(4100, 0);
    rows[1] = rows[4098] = 0xFF;
    write_file(dir / ("G" + stem(41) + ".BMP"), frame_bitmap(4099, 1, rows));
    write_file(dir / ("S" + stem(41) + ".BMP"), frame_bitmap(4099, 1, rows));
    write_file(dir / ("C" + stem(41) + ".TXT"), " 0 , 0 \r\n");

    const std::string out =
        "Processing 41 images into file SLP00501.SLP\r\nS" + stem(38) +
        ".BMP: 1 pixels hold no mask value; built as transparent\r\nUnexpected error, Sorry!\r\n";
    const RunResult plain = run_pixform(dir.path(), {"/B", "SLP00501", "G*.BMP"});
    EXPECT_EQ(plain.out, out);
    const ByteString unlimited = read_file(dir / "SLP00501.SLP");
    ASSERT_GT(unlimited.size(), size_t(32 + 32 * 41));
    for (const char* limit : LIMITS) {
        SCOPED_TRACE(limit);
        const RunResult r = build_under(dir, limit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(to_hex(read_file(dir / "SLP00501.SLP")), to_hex(unlimited));
    }
}

// Under limits of the address space from 2 to 20 MiB, wherever the build on
// one core finishes, the build on all cores finishes too, with the same
// lines and file: under such a limit no band thread is started, as the
// threads' stacks, once taken, stay taken.
TEST(BuildHeld, UnderATightAddressSpaceAllCoresFinishWhereOneCoreDoes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot start inside 20 MiB";
#endif
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr) GTEST_SKIP() << "the limit is a POSIX one";
    // 60 frames of 256 x 200, enough bands for every thread.
    ScratchDir dir;
    for (int n = 1; n <= 60; ++n) {
        ByteString image(256 * 200, uint8_t(n)), mask(256 * 200, 0xFF);
        for (size_t i = 0; i < image.size(); i += 7) mask[i] = 0;  // runs of six
        write_file(dir / ("G" + stem(n) + ".BMP"), frame_bitmap(256, 200, image));
        write_file(dir / ("S" + stem(n) + ".BMP"), frame_bitmap(256, 200, mask));
        write_file(dir / ("C" + stem(n) + ".TXT"), " 0 , 0 \r\n");
    }
    const std::string whole = "Processing 60 images into file SLP00501.SLP\r\nFinished Processing\r\n";
    int finished = 0;
    for (uint64_t kib = 2048; kib <= 20480; kib += 512) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        ::remove((dir / "SLP00501.SLP").c_str());
        const RunResult on_one =
            run_pixform_within(dir.path(), kib << 10, {"/B", "SLP00501", "G*.BMP"}, true);
        if (on_one.out != whole) continue;
        ++finished;
        const ByteString built = read_file(dir / "SLP00501.SLP");
        ::remove((dir / "SLP00501.SLP").c_str());
        const RunResult on_all =
            run_pixform_within(dir.path(), kib << 10, {"/B", "SLP00501", "G*.BMP"}, false);
        EXPECT_EQ(on_all.status, on_one.status);
        EXPECT_EQ(on_all.out, on_one.out);
        EXPECT_TRUE(read_file(dir / "SLP00501.SLP") == built) << "the files differ";
    }
    EXPECT_GT(finished, 20);  // the build finished under most of the limits
}

}  // namespace
}  // namespace pixform::test
