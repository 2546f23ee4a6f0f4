// The text files /B reads, list files and centre files, written with the
// line ends of today's editors and tools: LF alone, LF CR, and CR LF mixed
// with either. Each must build the same sprite as files with CR LF do.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/numbered_sprite.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

// Runs /B on one three-frame sprite whose list file and centre files are spelled differently from
// case to case. Each case fills a fresh folder with the same images and masks, adds its own list
// and centre text, then compares the program's output, status and NEW.SLP with one fixed
// expectation. So a case may change only the spelling of the names and numbers, not their values.
const int FRAMES = 3;
// Some lists below spell this stem out, as in G0030001, so a change here must be made there too.
const std::string STEM = "00300";

std::string frame(int n) { return numbered_file_name('G', STEM, n); }

TEST(LineEnds, ListFilesAndCentreFilesOfEveryLineEndBuild)
{
    using Centre = std::function<std::string(int)>;
    const Centre AS_X_WRITES = [](int n) { return numbered_centre_file(n); };
    // Frame 2 gives "2\n-2\n". Every centre text must mean n and -n, since all cases share one
    // expected sprite.
    const Centre LF_LINES = [](int n) { return std::to_string(n) + "\n-" + std::to_string(n) + "\n"; };
    struct Case {
        const char* name;
        std::string list;
        Centre centre;
    };
    // Each list names exactly frames 1 to 3 in order; a new FRAMES value needs new lists and a new
    // expected message. In "list, mixed" the last name ends in CR alone.
    const Case cases[] = {
        {"list, LF", frame(1) + "\n" + frame(2) + "\n" + frame(3) + "\n", AS_X_WRITES},
        {"list, LF, none at the end", frame(1) + "\n" + frame(2) + "\n" + frame(3), AS_X_WRITES},
        {"list, LF CR", frame(1) + "\n\r" + frame(2) + "\n\r" + frame(3) + "\n\r", AS_X_WRITES},
        {"list, mixed", frame(1) + "\r\n" + frame(2) + "\n" + frame(3) + "\r", AS_X_WRITES},
        {"list, names without .BMP and trailing blanks, LF", "G0030001   \n" + frame(2) + "  \nG0030003\n",
         AS_X_WRITES},
        {"list, quoted names, LF", "\"" + frame(1) + "\"\n\"" + frame(2) + "\"  \n\"G0030003\"\n",
         AS_X_WRITES},
        {"centre files, one number a line, LF", frame(1) + "\r\n" + frame(2) + "\r\n" + frame(3) + "\r\n",
         LF_LINES},
        {"centre files as /X writes them, LF", frame(1) + "\n" + frame(2) + "\n" + frame(3) + "\n",
         [](int n) { return " " + std::to_string(n) + " ,-" + std::to_string(n) + " \n"; }},
        {"centre files, a blank before each LF", frame(1) + "\n" + frame(2) + "\n" + frame(3) + "\n",
         [](int n) { return std::to_string(n) + " \n-" + std::to_string(n) + " \n"; }},
        {"centre files, mixed", frame(1) + "\n" + frame(2) + "\n" + frame(3) + "\n",
         [](int n) { return std::to_string(n) + (n == 2 ? "\n\r-" : "\r\n-") + std::to_string(n) + "\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps an earlier NEW.SLP from satisfying the checks below.
        ScratchDir dir;
        for (int n = 1; n <= FRAMES; ++n) {
            write_file(dir / frame(n), numbered_image(n));
            write_file(dir / numbered_file_name('S', STEM, n), numbered_mask());
            write_file(dir / numbered_file_name('C', STEM, n), c.centre(n));
        }
        write_file(dir / "LIST.TXT", c.list);
        const RunResult r = run_pixform(dir.path(), {"/B", "NEW", "@LIST.TXT"});
        EXPECT_EQ(r.out, "Processing 3 images into file NEW.SLP\r\nFinished Processing\r\n");
        EXPECT_EQ(r.status, 0);
        // A missing sprite ends the whole test here, before the read, so later cases do not run.
        ASSERT_TRUE(exists(dir / "NEW.SLP")) << r.out;
        EXPECT_EQ(to_hex(read_file(dir / "NEW.SLP")), to_hex(numbered_sprite(FRAMES)));
    }
}

}  // namespace
}  // namespace pixform::test
