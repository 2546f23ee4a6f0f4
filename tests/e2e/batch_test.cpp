// The README's shell forms for a whole game's sprites, run as a user runs
// them: bash, find and xargs on every core over a tree of copies of the
// sample whose names hold the traps of the command line (a folder "s" and one
// called "opt", a blank in a folder name, lower case, a name with a blank).
// What they leave is checked against the sample's frames as worked out by
// hand; the program itself starts no shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/numbered_sprite.h"
#include "support/sample_sprite.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string SAMPLE = std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP";

// The ```sh blocks of the README's section on whole games, in order.
std::vector<std::string> readme_forms()
{
    const std::string readme = as_string(read_file(std::string(PIXFORM_SOURCE_DIR) + "/README.md"));
    const size_t section = readme.find("## A whole game's sprites");
    const size_t section_end = readme.find("\n## ", section + 1);
    std::vector<std::string> forms;
    if (section == std::string::npos) return forms;
    for (size_t at = readme.find("```sh\n", section); at < section_end; at = readme.find("```sh\n", at)) {
        const size_t end = readme.find("```\n", at + 6);
        forms.push_back(readme.substr(at + 6, end - at - 6));
        at = end + 4;
    }
    return forms;
}

// Runs a form with bash in `folder`, the built pixform first on the PATH.
RunResult run_form(const std::string& folder, const std::string& form)
{
    std::string binary = PIXFORM_BINARY;
    const std::string bin_dir = binary.substr(0, binary.find_last_of('/'));
    return run_command_with_errors(folder, {"bash", "-c", "PATH='" + bin_dir + "':\"$PATH\"\n" + form});
}

// A run's output as its lines in sorted order: the runs of a batch print
// in any order.
std::vector<std::string> sorted_lines(const std::string& out)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(out.substr(start, end - start));
    if (start < out.size()) lines.push_back("unterminated: " + out.substr(start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Where the copies lie, and the number characters 4 to 8 of each name give
// its frames.
struct Copy {
    const char* path;     // below the tree's top
    const char* folder;   // the folder of frames the first form makes
    const char* stem;     // the frames' names without C, G or S, before the frame number
    const char* printed;  // the name as the progress line shows it
};

const Copy COPIES[] = {
    {"SLP00500.SLP", "SLP00500", "00500", "SLP00500.SLP"},
    {"units/slp00501.slp", "units/slp00501", "00501", "SLP00501.SLP"},
    {"Sprites/s/SLP00502.SLP", "Sprites/s/SLP00502", "00502", "SLP00502.SLP"},
    {"opt/SLP00503.Slp", "opt/SLP00503", "00503", "SLP00503.SLP"},
    {"with space/SLP00504.SLP", "with space/SLP00504", "00504", "SLP00504.SLP"},
};

std::string frame_name(char kind, const Copy& copy, int frame, const char* ending)
{
    return std::string(1, kind) + copy.stem + "0" + std::to_string(frame) + ending;
}

void expect_sample_frames(const ScratchDir& dir, const Copy& copy)
{
    SCOPED_TRACE(copy.folder);
    const std::string folder = dir / copy.folder;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const SampleFrame& f = SAMPLE_FRAMES[n - 1];
        EXPECT_EQ(as_string(read_file(folder + "/" + frame_name('C', copy, n, ".TXT"))), f.centre_file);
        EXPECT_EQ(read_file(folder + "/" + frame_name('G', copy, n, ".BMP")).size(), f.bitmap_size);
        EXPECT_EQ(read_file(folder + "/" + frame_name('S', copy, n, ".BMP")).size(), f.bitmap_size);
    }
    const ByteString g = read_file(folder + "/" + frame_name('G', copy, 4, ".BMP"));
    const ByteString s = read_file(folder + "/" + frame_name('S', copy, 4, ".BMP"));
    ASSERT_EQ(g.size(), 1134u);
    ASSERT_EQ(s.size(), 1134u);
    EXPECT_EQ(to_hex(ByteString(g.begin() + 1078, g.end())), to_hex(hex(SAMPLE_FRAME_4_PIXELS)));
    EXPECT_EQ(to_hex(ByteString(s.begin() + 1078, s.end())), to_hex(hex(SAMPLE_FRAME_4_MASK)));
}

std::vector<std::string> frame_files(const Copy& copy)
{
    std::vector<std::string> names;
    for (char kind : {'C', 'G', 'S'})
        for (int n = 1; n <= 4; ++n)
            names.push_back(std::string(copy.folder) + "/" +
                            frame_name(kind, copy, n, kind == 'C' ? ".TXT" : ".BMP"));
    return names;
}

class Batch : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr)
            GTEST_SKIP() << "the shell forms run the native program";
        forms = readme_forms();
        ASSERT_EQ(forms.size(), 2u) << "the README's section holds the extraction and the rebuild";
        const ByteString sample = read_file(SAMPLE);
        for (const char* folder : {"units", "Sprites", "Sprites/s", "opt", "with space"})
            make_dir(dir / folder);
        for (const Copy& copy : COPIES) write_file(dir / copy.path, sample);
        write_file(dir / "units/has space.slp", sample);
        write_file(dir / "units/notes.txt", "left alone\n");
    }

    // Every file and folder of the tree before any form ran, folders with a
    // "/" behind.
    std::vector<std::string> tree() const
    {
        std::vector<std::string> names = {"Sprites/",   "Sprites/s/",          "opt/",
                                          "units/",     "units/has space.slp", "units/notes.txt",
                                          "with space/"};
        for (const Copy& copy : COPIES) names.push_back(copy.path);
        return names;
    }

    ScratchDir dir;
    std::vector<std::string> forms;
};

TEST_F(Batch, ExtractionGivesEachSpriteFileAFolderOfItsFrames)
{
    const RunResult r = run_form(dir.path(), forms[0]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected_lines, expected_tree = tree();
    for (const Copy& copy : COPIES) {
        expected_lines.push_back(std::string("Processing 4 images from ") + copy.printed);
        expected_lines.push_back("Finished Processing");
        expected_tree.push_back(std::string(copy.folder) + "/");
        for (const std::string& name : frame_files(copy)) expected_tree.push_back(name);
    }
    std::sort(expected_lines.begin(), expected_lines.end());
    std::sort(expected_tree.begin(), expected_tree.end());
    EXPECT_EQ(sorted_lines(r.out), expected_lines);
    EXPECT_EQ(dir.listing(), expected_tree);  // the file with a blank and notes.txt untouched
    for (const Copy& copy : COPIES) expect_sample_frames(dir, copy);

    // A second run keeps what the first made, edits included.
    write_file(dir / "units/slp00501/G0050101.BMP", "edited");
    const RunResult again = run_form(dir.path(), forms[0]);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(dir.listing(), expected_tree);
    EXPECT_EQ(as_string(read_file(dir / "units/slp00501/G0050101.BMP")), "edited");
}

TEST_F(Batch, RebuildMakesEachFolderASpriteFileOfTheOriginalName)
{
    ASSERT_EQ(run_form(dir.path(), forms[0]).status, 0);
    const RunResult r = run_form(dir.path(), forms[1]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected_lines;
    for (const Copy& copy : COPIES) {
        expected_lines.push_back(std::string("Processing 4 images into file ") + copy.printed);
        expected_lines.push_back("Finished Processing");
    }
    std::sort(expected_lines.begin(), expected_lines.end());
    EXPECT_EQ(sorted_lines(r.out), expected_lines);

    // Each built file lists the sample's four frames and gives back frame 4.
    const std::string table = sample_listing();
    std::vector<ByteString> built;
    for (const Copy& copy : COPIES) {
        SCOPED_TRACE(copy.folder);
        const std::string path = dir / (std::string(copy.folder) + "/" + copy.printed);
        ASSERT_TRUE(exists(path));
        built.push_back(read_file(path));
        ScratchDir check;
        write_file(check / "SLP00500.SLP", built.back());
        EXPECT_EQ(run_pixform(check.path(), {"/L", "SLP00500"}).out, table);
        ASSERT_EQ(run_pixform(check.path(), {"/E4", "SLP00500"}).status, 0);
        const ByteString g = read_file(check / "G0050004.BMP"), s = read_file(check / "S0050004.BMP");
        ASSERT_EQ(g.size(), 1134u);
        EXPECT_EQ(to_hex(ByteString(g.begin() + 1078, g.end())), to_hex(hex(SAMPLE_FRAME_4_PIXELS)));
        EXPECT_EQ(to_hex(ByteString(s.begin() + 1078, s.end())), to_hex(hex(SAMPLE_FRAME_4_MASK)));
    }
    for (const ByteString& b : built) EXPECT_TRUE(b == built.front()) << "copies of one sample build alike";

    // A second run overwrites nothing and says so for every file.
    const RunResult again = run_form(dir.path(), forms[1]);
    EXPECT_EQ(again.status, 0);
    std::vector<std::string> refusals;
    for (const Copy& copy : COPIES) refusals.push_back(std::string(copy.printed) + " already exists!");
    std::sort(refusals.begin(), refusals.end());
    EXPECT_EQ(sorted_lines(again.out), refusals);
    for (size_t i = 0; i < built.size(); ++i)
        EXPECT_TRUE(read_file(dir / (std::string(COPIES[i].folder) + "/" + COPIES[i].printed)) == built[i]);
}

// Sprites of 300 and 4,100 frames through both forms: each rebuilt file is
// its original, frames in order, and extracting it gives every file back.
TEST(BatchOrder, RebuildKeepsTheFrameOrderOfLargeSprites)
{
    if (std::getenv("PIXFORM_TEST_RUNNER") != nullptr)
        GTEST_SKIP() << "the shell forms run the native program";
    const std::vector<std::string> forms = readme_forms();
    ASSERT_EQ(forms.size(), 2u);
    struct Sprite {
        int frames;
        const char* path;  // below the tree's top
        const char* folder;
        const char* built;
        const char* stem;
    };
    const Sprite sprites[] = {
        {300, "SLP00300.SLP", "SLP00300", "SLP00300/SLP00300.SLP", "00300"},
        {4100, "units/slp04100.slp", "units/slp04100", "units/slp04100/SLP04100.SLP", "04100"}};
    ScratchDir dir;
    make_dir(dir / "units");
    for (const Sprite& s : sprites) write_file(dir / s.path, numbered_sprite(s.frames));

    const RunResult extracted = run_form(dir.path(), forms[0]);
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.err, "");
    const RunResult rebuilt = run_form(dir.path(), forms[1]);
    EXPECT_EQ(rebuilt.status, 0);
    EXPECT_EQ(rebuilt.err, "");
    EXPECT_EQ(sorted_lines(rebuilt.out),
              (std::vector<std::string>{"Finished Processing", "Finished Processing",
                                        "Processing 300 images into file SLP00300.SLP",
                                        "Processing 4100 images into file SLP04100.SLP"}));
    for (const Sprite& s : sprites) {
        SCOPED_TRACE(s.path);
        const std::string built = std::string(s.built).substr(std::string(s.built).rfind('/') + 1);
        EXPECT_EQ(numbered_frames_differ(dir / s.folder, s.stem, s.frames, {built}), "");
        EXPECT_TRUE(read_file(dir / s.built) == numbered_sprite(s.frames)) << "the rebuilt file differs";
        ScratchDir check;
        write_file(check / built, read_file(dir / s.built));
        EXPECT_EQ(run_pixform(check.path(), {"/X", built}).status, 0);
        EXPECT_EQ(numbered_frames_differ(check.path(), s.stem, s.frames, {built}), "");
    }
}

}  // namespace
}  // namespace pixform::test
