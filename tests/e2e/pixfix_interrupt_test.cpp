// pixfix stopped while it writes: a failing write (a file-size limit, as a
// full disk), the limit's signal mid-write, SIGTERM or SIGINT at many points
// of a large job and of a run over many files. Each time every target is as
// it was or complete, and no temporary file is left; after SIGKILL only
// temporary files named as pixfix's own may be.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string EDITORS = std::string(PIXFORM_TEST_DATA) + "/editors/";

// Starts pixfix in `folder` with a file-size limit (0: none) and SIGXFSZ
// ignored or not; standard output and error go to files in /tmp.
pid_t start_pixfix(const std::string& folder, const std::vector<std::string>& args, rlim_t size_limit,
                   bool ignore_limit_signal, const std::string& error_file)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.c_str()) != 0) _exit(126);
    FILE* err = std::fopen(error_file.c_str(), "wb");
    if (err == nullptr) _exit(126);
    dup2(fileno(err), STDERR_FILENO);
    FILE* out = std::fopen("/dev/null", "wb");
    if (out != nullptr) dup2(fileno(out), STDOUT_FILENO);
    if (size_limit > 0) {
        const struct rlimit limit = {size_limit, size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    signal(SIGXFSZ, ignore_limit_signal ? SIG_IGN : SIG_DFL);  // kept across exec
    std::vector<std::string> copies{PIXFIX_BINARY};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int wait_for(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Sends the signal to the run after the delay: true when the signal ended
// it; otherwise the run must have ended well.
bool ended_by(pid_t pid, long delay_us, int signal_number)
{
    usleep(useconds_t(delay_us));
    kill(pid, signal_number);
    const int status = wait_for(pid);
    if (!WIFSIGNALED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }
    EXPECT_EQ(WTERMSIG(status), signal_number);
    return true;
}

class PixfixInterrupt : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (under_runner()) GTEST_SKIP() << "POSIX signals and file-size limits";
    }
    ScratchDir errors;
};

TEST_F(PixfixInterrupt, AFailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    ScratchDir dir;
    const ByteString input = read_file(EDITORS + "krita-G.BMP");  // 390 bytes; the bitmap written has 1222
    write_file(dir / "G0050001.BMP", input);
    const int status = wait_for(start_pixfix(dir.path(), {"G0050001.BMP"}, 1000, true, errors / "err"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(as_string(read_file(errors / "err")),
              "G0050001.BMP: cannot write the file (is the disk full?)\n");
    EXPECT_EQ(read_file(dir / "G0050001.BMP"), input);
    EXPECT_EQ(dir.listing(), std::vector<std::string>{"G0050001.BMP"});
}

TEST_F(PixfixInterrupt, ASignalWhileTheTemporaryFileIsIncompleteLeavesTheTargetAsItWas)
{
    // The limit's own signal arrives in the middle of the temporary file's
    // write, and ends the process as it would any program.
    ScratchDir dir;
    const ByteString input = read_file(EDITORS + "krita-G.PNG");
    const ByteString old_bitmap = read_file(EDITORS + "source-G.BMP");
    write_file(dir / "G0050001.PNG", input);
    write_file(dir / "G0050001.BMP", old_bitmap);
    const int status = wait_for(start_pixfix(dir.path(), {"G0050001.PNG"}, 1000, false, errors / "err"));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(read_file(dir / "G0050001.BMP"), old_bitmap);
    EXPECT_EQ(dir.listing(), (std::vector<std::string>{"G0050001.BMP", "G0050001.PNG"}));
}

// A 24-bit bitmap of palette colours, large enough that reading, mapping
// and writing take a while.
ByteString large_bitmap(uint32_t width, uint32_t height)
{
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    ByteString b = hex("42 4D");
    auto le32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    le32(54 + stride * height);  // +2 file size
    le32(0);                     // +6 reserved
    le32(54);                    // +10 pixel data
    le32(40);                    // +14 information header size
    le32(width);                 // +18 width
    le32(height);                // +22 height
    le32(1 | 24 << 16);          // +26 planes, +28 bits per pixel
    for (int i = 0; i < 6; ++i) le32(0);
    const ByteString palette = game_palette();
    b.resize(54 + size_t(stride) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t entry = ((x / 7) ^ (y / 5)) & 255;
            uint8_t* p = b.data() + 54 + size_t(y) * stride + 3 * size_t(x);
            p[0] = palette[4 * entry];  // blue, green, red as the palette stores them
            p[1] = palette[4 * entry + 1];
            p[2] = palette[4 * entry + 2];
        }
    return b;
}

TEST_F(PixfixInterrupt, TermOrIntAtAnyPointLeavesTheOldFileOrTheWholeNewOne)
{
    ScratchDir dir;
    write_file(dir / "G1.BMP", large_bitmap(1500, 1500));
    const ByteString input = read_file(dir / "G1.BMP");
    // The whole new file, made once without a signal, in another folder.
    ScratchDir whole;
    write_file(whole / "G1.BMP", input);
    ASSERT_TRUE(WIFEXITED(wait_for(start_pixfix(whole.path(), {"G1.BMP"}, 0, false, errors / "err"))));
    const ByteString complete = read_file(whole / "G1.BMP");
    ASSERT_NE(complete, input);

    int interrupted = 0;
    for (int delay_us : {0, 500, 1000, 2000, 3000, 5000, 8000, 12000, 18000, 27000, 40000, 60000}) {
        SCOPED_TRACE(delay_us);
        write_file(dir / "G1.BMP", input);
        const int signal_number = delay_us % 2000 == 0 ? SIGTERM : SIGINT;
        const pid_t pid = start_pixfix(dir.path(), {"G1.BMP"}, 0, false, errors / "err");
        interrupted += ended_by(pid, delay_us, signal_number);
        const ByteString now = read_file(dir / "G1.BMP");
        EXPECT_TRUE(now == input || now == complete) << "a file of " << now.size() << " bytes";
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"G1.BMP"});
    }
    EXPECT_GT(interrupted, 0);
}

// A run over many files: 240 bitmaps put right in place and 60 PNG frames
// with transparency, each of which writes its bitmap and a new mask. The
// names and the bytes before, and the bytes a whole run leaves.
struct ManyFiles {
    std::vector<std::string> names;
    std::map<std::string, ByteString> before;    // every file of the folder before the run
    std::map<std::string, ByteString> complete;  // every file after a whole run
};

const ManyFiles& many_files()
{
    static const ManyFiles files = [] {
        ManyFiles f;
        const ByteString bitmap = large_bitmap(160, 120);
        PixelRows rows(40, std::vector<uint32_t>(50, 0xFFFFDBB3));
        for (size_t x = 0; x < 50; x += 3) rows[5][x] = 0;  // transparent pixels: a mask is made
        const ByteString png = png_rgba(rows);
        for (int i = 0; i < 300; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, i < 240 ? "G%04d.BMP" : "G%04d.PNG", i);
            f.names.push_back(name);
            f.before[name] = i < 240 ? bitmap : png;
        }
        ScratchDir whole;
        for (const auto& [name, bytes] : f.before) write_file(whole / name, bytes);
        std::vector<std::string> args{"--quiet"};
        args.insert(args.end(), f.names.begin(), f.names.end());
        RunResult r = run_pixfix(whole.path(), args);
        if (r.status != 0) return f;
        for (const std::string& name : whole.listing()) f.complete[name] = read_file(whole / name);
        return f;
    }();
    return files;
}

// Starts pixfix over the many files in a folder that holds them as before.
pid_t start_over_many(const ScratchDir& dir, const std::string& error_file)
{
    for (const std::string& name : files_in(dir.path())) std::remove((dir / name).c_str());
    for (const auto& [name, bytes] : many_files().before) write_file(dir / name, bytes);
    std::vector<std::string> args{"--quiet"};
    args.insert(args.end(), many_files().names.begin(), many_files().names.end());
    return start_pixfix(dir.path(), args, 0, false, error_file);
}

// Every target as it was (or missing, when it was) or whole and new; the
// names that are neither a target nor an input, returned.
std::vector<std::string> expect_each_old_or_new(const ScratchDir& dir)
{
    const ManyFiles& f = many_files();
    std::vector<std::string> others;
    for (const std::string& name : files_in(dir.path())) {
        const ByteString now = read_file(dir / name);
        const auto old = f.before.find(name);
        const auto whole = f.complete.find(name);
        if (old == f.before.end() && whole == f.complete.end()) {
            others.push_back(name);
            continue;
        }
        const bool as_before = old != f.before.end() && now == old->second;
        const bool as_new = whole != f.complete.end() && now == whole->second;
        EXPECT_TRUE(as_before || as_new) << name << ": a file of " << now.size() << " bytes";
    }
    for (const auto& [name, bytes] : f.before) EXPECT_TRUE(exists(dir / name)) << name;
    return others;
}

// How long a whole run takes here, to spread the signals over it.
std::chrono::microseconds whole_run_time(const ScratchDir& dir, const std::string& error_file)
{
    const auto start = std::chrono::steady_clock::now();
    wait_for(start_over_many(dir, error_file));
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST_F(PixfixInterrupt, TermOrIntAtRandomPointsOfARunOverManyFilesLeavesNoTemporaryFile)
{
    ASSERT_EQ(many_files().complete.size(), 420u);  // 300 inputs, and 60 bitmaps and 60 masks beside
    ScratchDir dir;
    const auto whole = whole_run_time(dir, errors / "err");
    std::mt19937 random(18);
    std::uniform_int_distribution<long> point(0, long(whole.count()) * 6 / 5);
    int interrupted = 0;
    for (int round = 0; round < 16; ++round) {
        const long delay_us = point(random);
        const int signal_number = round % 2 == 0 ? SIGINT : SIGTERM;
        SCOPED_TRACE(std::to_string(delay_us) + " us, signal " + std::to_string(signal_number));
        const pid_t pid = start_over_many(dir, errors / "err");
        interrupted += ended_by(pid, delay_us, signal_number);
        EXPECT_EQ(expect_each_old_or_new(dir), std::vector<std::string>{});  // no temporary file
    }
    EXPECT_GT(interrupted, 0);
}

TEST_F(PixfixInterrupt, AfterAKillEveryTargetIsOldOrNewAndWhatIsLeftIsNamedAsPixfixs)
{
    ScratchDir dir;
    const auto whole = whole_run_time(dir, errors / "err");
    std::mt19937 random(19);
    long most_us = long(whole.count());
    int killed = 0;
    // Ten rounds, and more while no run has been killed yet: on a busy
    // machine the first run, which sets the delays, may be much slower than
    // the rest, which then end before their signal.
    for (int round = 0; round < 10 || (killed == 0 && round < 30); ++round) {
        if (round >= 10) most_us /= 2;
        const long delay_us = std::uniform_int_distribution<long>(0, most_us)(random);
        SCOPED_TRACE(std::to_string(delay_us) + " us");
        const pid_t pid = start_over_many(dir, errors / "err");
        usleep(useconds_t(delay_us));
        kill(pid, SIGKILL);
        const int status = wait_for(pid);
        killed += WIFSIGNALED(status);
        const std::string own = ".pixfix-" + std::to_string(long(pid)) + "-";
        for (const std::string& name : expect_each_old_or_new(dir))
            EXPECT_EQ(name.compare(0, own.size(), own), 0) << name;
    }
    EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace pixform::test
