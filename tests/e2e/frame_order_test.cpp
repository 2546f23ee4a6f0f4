// Frames keep their order through the modder's loop at counts where the
// frame number has more hexadecimal digits than at the start: /X, then /B
// of the frame bitmaps by a wildcard, then /X of the built file gives every
// file back. Sprites of one-pixel frames keep the runs short.
#include <gtest/gtest.h>

#include <string>

#include "support/numbered_sprite.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

struct Sprite {
    int frames;
    const char* name;  // characters 4 to 8 are the stem of its frame files
    const char* stem;
};

// 300 frames: numbers of two and three digits (01 to 12C); 4,100: of four
// too (100 to FFF, 1000 to 1004).
const Sprite SPRITES[] = {{300, "SLP00300", "00300"}, {4100, "SLP04100", "04100"}};

const std::string FINISHED = "Finished Processing\r\n";

TEST(FrameOrder, ExtractBuildExtractGivesEveryFileBack)
{
    for (const Sprite& sprite : SPRITES) {
        SCOPED_TRACE(sprite.name);
        const std::string slp = std::string(sprite.name) + ".SLP";
        const std::string count = std::to_string(sprite.frames);
        const ByteString original = numbered_sprite(sprite.frames);

        ScratchDir work;
        write_file(work / slp, original);
        RunResult r = run_pixform(work.path(), {"/X", sprite.name});
        EXPECT_EQ(r.out, "Processing " + count + " images from " + slp + "\r\n" + FINISHED);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(numbered_frames_differ(work.path(), sprite.stem, sprite.frames, {slp}), "");

        // The frames come back in frame order: the built file is the
        // original, byte for byte (/B writes each pixel as a Fill).
        r = run_pixform(work.path(), {"/B", "NEW", "G*.BMP"});
        EXPECT_EQ(r.out, "Processing " + count + " images into file NEW.SLP\r\n" + FINISHED);
        EXPECT_EQ(r.status, 0);
        ASSERT_TRUE(exists(work / "NEW.SLP")) << r.out;
        EXPECT_TRUE(read_file(work / "NEW.SLP") == original) << "NEW.SLP differs from " << slp;

        ScratchDir again;
        write_file(again / slp, read_file(work / "NEW.SLP"));
        r = run_pixform(again.path(), {"/X", sprite.name});
        EXPECT_EQ(r.out, "Processing " + count + " images from " + slp + "\r\n" + FINISHED);
        EXPECT_EQ(numbered_frames_differ(again.path(), sprite.stem, sprite.frames, {slp}), "");
    }
}

}  // namespace
}  // namespace pixform::test
