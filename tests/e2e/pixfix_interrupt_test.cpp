// pixfix stopped while it writes: a failing write (a file-size limit, as a
// full disk), the limit's signal mid-write, SIGTERM or SIGINT at many points
// of a large job. Each time the target is as it was or complete, and no
// temporary file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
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
        usleep(useconds_t(delay_us));
        kill(pid, signal_number);
        const int status = wait_for(pid);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal_number);
            ++interrupted;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const ByteString now = read_file(dir / "G1.BMP");
        EXPECT_TRUE(now == input || now == complete) << "a file of " << now.size() << " bytes";
        EXPECT_EQ(dir.listing(), std::vector<std::string>{"G1.BMP"});
    }
    EXPECT_GT(interrupted, 0);
}

}  // namespace
}  // namespace pixform::test
