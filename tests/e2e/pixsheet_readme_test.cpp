// The README's "Seeing a sprite" run as it stands: the command must print
// the README's line and make the committed picture, pixel for pixel as
// Pillow reads both. And the walk-through's last step: the sheets of the
// sample and of the sprite rebuilt from its unedited frames must be alike.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pixsheet_run.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

// Root of the source tree, which the tests only read: each run works on copies in a scratch
// folder, so the committed picture is never overwritten.
const std::string SOURCE = PIXFORM_SOURCE_DIR;

// "/b/pixsheet" gives "/b". A path without a slash comes back whole, because substr then gets npos
// as its length.
std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The text between the first fence that opens with "```sh\n" after `from`
// and the fence that closes it.
std::string sh_block(const std::string& text, size_t from)
{
    const std::string opening = "```sh\n";
    const size_t start = text.find(opening, from);
    // A missing block gives an empty script, which the callers' ASSERT on the script's text turns
    // into a failure before anything runs.
    if (start == std::string::npos) return "";
    const size_t body = start + opening.size();
    const size_t end = text.find("```\n", body);
    // The returned text keeps the newline before the closing fence, so the last command is a
    // complete line.
    return end == std::string::npos ? "" : text.substr(body, end - body);
}

// Runs the script with `folder` inside the scratch folder as its working directory; the script's
// relative paths start there, and "" means the scratch folder itself.
RunResult run_script(const ScratchDir& dir, const std::string& folder, const std::string& script)
{
    // The folders of the built programs come first, so the bare command names in the README reach
    // these builds before any installed ones.
    const std::string path = folder_of(PIXSHEET_BINARY) + ":" + folder_of(PIXFORM_BINARY) + ":/usr/bin:/bin";
    // With -e the shell stops at the first failing command and exits with its status, so an early
    // failure is not hidden by a later success.
    return run_command_with_errors(dir / folder,
                                   {"/usr/bin/env", "PATH=" + path, "/bin/sh", "-e", "-c", script});
}

TEST(PixsheetReadme, TheCommandMakesTheCommittedPicture)
{
    if (under_runner()) GTEST_SKIP() << "the README's commands run in a Linux shell";
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    const std::string readme = as_string(read_file(SOURCE + "/README.md"));
    const size_t section = readme.find("## Seeing a sprite");
    ASSERT_NE(section, std::string::npos);
    const std::string script = sh_block(readme, section);
    ASSERT_NE(script.find("--output docs/images/sample-sheet.png samples/SLP00500.SLP"), std::string::npos)
        << script;
    const size_t printed = readme.find("prints\n`", section);
    ASSERT_NE(printed, std::string::npos);
    // "prints", the newline and the backtick make 8 characters, so `line` is the first character
    // of the quoted report, which runs to the next backtick.
    const size_t line = printed + 8;
    const std::string report = readme.substr(line, readme.find('`', line) - line);
    ASSERT_NE(readme.find("![", section), std::string::npos);
    ASSERT_NE(readme.find("](docs/images/sample-sheet.png)", section), std::string::npos);

    ScratchDir dir;
    make_dir(dir / "samples");
    make_dir(dir / "docs");
    make_dir(dir / "docs/images");
    write_file(dir / "samples/SLP00500.SLP", read_file(SOURCE + "/samples/SLP00500.SLP"));
    const RunResult r = run_script(dir, "", script);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report + "\n");
    write_file(dir / "committed.png", read_file(SOURCE + "/docs/images/sample-sheet.png"));
    const std::string made = decoded_png(dir.path(), "docs/images/sample-sheet.png");
    // 812 x 100 is 4 times 203 x 25: two cells of 101 and a gap of 1 across, two of 12 and a gap
    // of 1 down. This also rules out the text decoded_png returns when Pillow fails.
    EXPECT_EQ(made.substr(0, made.find("row")), "size 812 100\nmode RGBA\n");
    // A mismatch prints only the message below; EXPECT_EQ would print both texts, some 731,000
    // characters each.
    EXPECT_TRUE(made == decoded_png(dir.path(), "committed.png"))
        << "docs/images/sample-sheet.png differs from what the README's command makes";
}

TEST(PixsheetReadme, TheWalkThroughsRebuiltSpriteLooksLikeTheOriginal)
{
    if (under_runner()) GTEST_SKIP() << "the README's commands run in a Linux shell";
    if (!pillow_present()) GTEST_SKIP() << "Pillow is not installed for " << PILLOW_PYTHON;
    const std::string readme = as_string(read_file(SOURCE + "/README.md"));
    const size_t step = readme.find("5. See the rebuilt sprite");
    ASSERT_NE(step, std::string::npos);
    const std::string script = sh_block(readme, step);
    ASSERT_NE(script.find("pixsheet"), std::string::npos) << script;

    ScratchDir dir;
    make_dir(dir / "samples");
    make_dir(dir / "work");
    write_file(dir / "samples/SLP00500.SLP", read_file(SOURCE + "/samples/SLP00500.SLP"));
    // The order matters: /X writes the frames into work, /B builds SLP00501.SLP from them, and the
    // script then draws both sprites from that folder.
    ASSERT_EQ(run_pixform(dir / "work", {"/X", "..\\samples\\SLP00500"}).status, 0);
    ASSERT_EQ(run_pixform(dir / "work", {"/B", "SLP00501", "G00500*.BMP"}).status, 0);
    const RunResult r = run_script(dir, "work", script);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "../samples/SLP00500.SLP: 4 frames, 2 x 2 cells of 101 x 12, written as before.png\n"
              "SLP00501.SLP: 4 frames, 2 x 2 cells of 101 x 12, written as SLP00501.PNG\n");
    const std::string before = decoded_png(dir / "work", "before.png");
    EXPECT_EQ(before.substr(0, before.find("row")), "size 812 100\nmode RGBA\n");
    EXPECT_TRUE(before == decoded_png(dir / "work", "SLP00501.PNG"));
}

}  // namespace
}  // namespace pixform::test
