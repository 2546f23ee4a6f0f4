// The README's walk-through "Editing in any editor" run as it stands, with
// the built programs first on the PATH: pixfix must print the README's
// lines, the fixed bitmaps must be tests/data/editors' expected ones, and the
// built sprite must hold the edit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/pixfix_run.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string EDITORS = std::string(PIXFORM_TEST_DATA) + "/editors/";

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The text between the first fence that opens with `opening` after `from`
// and the fence that closes it.
std::string fenced_block(const std::string& text, size_t from, const std::string& opening)
{
    const size_t start = text.find(opening, from);
    if (start == std::string::npos) return "";
    const size_t body = start + opening.size();
    const size_t end = text.find("```\n", body);
    return end == std::string::npos ? "" : text.substr(body, end - body);
}

TEST(PixfixReadme, TheImageMagickWalkThroughBuildsTheEditedSprite)
{
    if (under_runner()) GTEST_SKIP() << "the walk-through runs in a Linux shell";
    if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string readme = as_string(read_file(std::string(PIXFORM_SOURCE_DIR) + "/README.md"));
    const size_t section = readme.find("### Editing in any editor");
    ASSERT_NE(section, std::string::npos);
    const std::string script = fenced_block(readme, section, "```sh\n");
    const std::string printed = fenced_block(readme, readme.find("`pixfix` prints", section), "```\n");
    ASSERT_NE(script.find("pixfix G*.BMP S*.BMP"), std::string::npos) << script;
    ASSERT_NE(printed.find("G0050001.BMP: written"), std::string::npos) << printed;

    ScratchDir dir;
    make_dir(dir / "samples");
    write_file(dir / "samples/SLP00500.SLP",
               read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP"));
    const std::string path = folder_of(PIXFIX_BINARY) + ":" + folder_of(PIXFORM_BINARY) + ":/usr/bin:/bin";
    const RunResult r =
        run_command(dir.path(), {"/usr/bin/env", "PATH=" + path, "/bin/sh", "-e", "-c", script});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Processing 4 images from SLP00500.SLP\r\nFinished Processing\r\n" + printed +
                         "Processing 4 images into file SLP00501.SLP\r\nFinished Processing\r\n");
    EXPECT_EQ(to_hex(read_file(dir / "work/G0050001.BMP")), to_hex(read_file(EDITORS + "expected-G.BMP")));
    EXPECT_EQ(to_hex(read_file(dir / "work/S0050001.BMP")), to_hex(read_file(EDITORS + "expected-S.BMP")));

    // Frame 1 of the built sprite: the mask as painted, the image as
    // painted but for the shadow pixels, which come back as 120.
    ScratchDir back;
    write_file(back / "SLP00501.SLP", read_file(dir / "work/SLP00501.SLP"));
    EXPECT_EQ(run_pixform(back.path(), {"/E1", "SLP00501"}).status, 0);
    ByteString image = read_file(EDITORS + "expected-G.BMP");
    for (int y = 0; y <= 2; ++y)      // the shadow rectangle of the mask edit,
        for (int x = 6; x <= 8; ++x)  // top-down, in a bottom-up file of stride 12
            image[size_t(1078 + (11 - y) * 12 + x)] = 120;
    EXPECT_EQ(to_hex(read_file(back / "G0050101.BMP")), to_hex(image));
    EXPECT_EQ(to_hex(read_file(back / "S0050101.BMP")), to_hex(read_file(EDITORS + "expected-S.BMP")));
}

}  // namespace
}  // namespace pixform::test
