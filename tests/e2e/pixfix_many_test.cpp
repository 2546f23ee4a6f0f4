// pixfix over many files works them out on several threads and reports
// them in the order of the command line: a refused file and a file left out
// for its target keep their places, and the run prints and writes exactly
// what it does on one core, where one thread works out each file in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

constexpr uint32_t P = 0xFFFFDBB3;  // light orange, entry 80 (50)
constexpr uint32_t W = 0xFFFFFFFF;  // white, entry 255
constexpr uint32_t G = 0xFF123456;  // no palette colour: mapped to the nearest

const PixelRows FRAME = {{P, W, W, P}, {W, P, P, W}};
// FRAME as pixfix writes it.
ByteString frame_written() { return frame_bitmap(4, {"50 FF FF 50", "FF 50 50 FF"}); }

std::string name(int n, const char* extension)
{
    char text[16];
    std::snprintf(text, sizeof text, "G%02d%s", n, extension);
    return text;
}

// 60 images; G17.PNG is no picture; G30 is given as .PNG and as .BMP, the
// later one left out; G41 holds a colour the palette lacks.
std::vector<std::string> write_set(const ScratchDir& dir)
{
    std::vector<std::string> args = {"--quiet"};
    for (int n = 1; n <= 60; ++n) {
        PixelRows rows = FRAME;
        if (n == 41) rows[0][2] = G;
        write_file(dir / name(n, ".PNG"), n == 17 ? ByteString(40, 0x42) : png_rgba(rows));
        args.push_back(name(n, ".PNG"));
        if (n == 30) {
            write_file(dir / name(n, ".BMP"), frame_bitmap(4, {"01 01 01 01", "01 01 01 01"}));
            args.push_back(name(n, ".BMP"));
        }
    }
    return args;
}

TEST(PixfixMany, ManyFilesAreReportedInTheirOrderAndWrittenAsOnOneCore)
{
    if (under_runner()) GTEST_SKIP() << "one core is asked for with taskset";
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "--quiet" : "every line");
        ScratchDir threads, one_core;
        std::vector<std::string> args = write_set(threads);
        write_set(one_core);
        if (!quiet) args.erase(args.begin());
        const RunResult many = run_pixfix(threads.path(), args);
        std::vector<std::string> on_one = {"taskset", "-c", "0", PIXFIX_BINARY};
        on_one.insert(on_one.end(), args.begin(), args.end());
        const RunResult one = run_command_with_errors(one_core.path(), on_one);

        EXPECT_EQ(many.status, 1);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        // The refusal first, then the file left out: their order on the command line.
        const size_t refused = many.err.find("G17.PNG: ");
        const size_t left_out = many.err.find("G30.BMP: G30.BMP is written from G30.PNG already; left out\n");
        ASSERT_NE(refused, std::string::npos);
        ASSERT_NE(left_out, std::string::npos);
        EXPECT_LT(refused, left_out);
        if (!quiet) {
            EXPECT_EQ(many.out.find("G01.PNG: written as G01.BMP\n"), 0u);
            EXPECT_NE(many.out.find("G41.PNG: written as G41.BMP; 1 pixel of 1 colour not in the palette"),
                      std::string::npos);
        }
        const std::vector<std::string> files = files_in(threads.path());
        EXPECT_EQ(files, files_in(one_core.path()));
        EXPECT_EQ(files.size(), 60u + 59u);  // every PNG, and a bitmap for each but G17
        for (const std::string& f : files) EXPECT_EQ(read_file(threads / f), read_file(one_core / f)) << f;
        EXPECT_EQ(to_hex(read_file(threads / "G05.BMP")),
                  to_hex(frame_bitmap(4, {"50 FF FF 50", "FF 50 50 FF"})));
    }
}

// Under a limit of the address space that leaves room for the colour table
// but not for a thread's stack each for the renames, those that cannot be
// started are done without: every file is still put in place, and no
// temporary file is left.
TEST(PixfixMany, ThreadsThatCannotBeStartedAreDoneWithout)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot start inside 100 MiB";
#endif
    if (under_runner()) GTEST_SKIP() << "the limit is a POSIX one";
    ScratchDir dir;
    std::vector<std::string> args = {"--quiet"};
    const ByteString png = png_rgba(FRAME);
    for (int n = 1; n <= 260; ++n) {
        const std::string file = "G" + std::to_string(1000 + n) + ".PNG";
        write_file(dir / file, png);
        args.push_back(file);
    }
    const RunResult r = run_pixfix_within(dir.path(), 100 << 20, args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> files = files_in(dir.path());
    EXPECT_EQ(files.size(), 520u);  // each PNG and its bitmap, nothing else
    for (int n = 1; n <= 260; ++n) {
        const std::string file = "G" + std::to_string(1000 + n) + ".BMP";
        EXPECT_EQ(to_hex(read_file(dir / file)), to_hex(frame_written())) << file;
    }
}

// With no room for the colour table every file is refused, and the run
// ends as a run that refused files does.
TEST(PixfixMany, NoRoomForTheColourTableRefusesEveryFile)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot start inside 48 MiB";
#endif
    if (under_runner()) GTEST_SKIP() << "the limit is a POSIX one";
    ScratchDir dir;
    write_file(dir / "G1.PNG", png_rgba(FRAME));
    write_file(dir / "G2.PNG", png_rgba(FRAME));
    const RunResult r = run_pixfix_within(dir.path(), 48 << 20, {"G1.PNG", "G2.PNG"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "G1.PNG: not enough memory\nG2.PNG: not enough memory\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"G1.PNG", "G2.PNG"}));
}

}  // namespace
}  // namespace pixform::test
