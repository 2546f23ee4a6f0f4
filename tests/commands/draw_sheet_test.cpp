// The sheet step on hostile bytes: the sample sprite cut at every length and
// with every byte flipped, for every player. Each run must end in a sheet
// whose pixels fill exactly its size, within the size limit, or in a
// refusal; nothing else may escape.
#include <gtest/gtest.h>

#include <string>

#include "commands/draw_sheet.h"
#include "support/test_support.h"

namespace pixform {
namespace {

void expect_defined(const test::ByteString& bytes, const SheetChoices& choices)
{
    Sheet sheet;
    ASSERT_NO_THROW(sheet = draw_sheet(SlpFile{bytes.data(), int64_t(bytes.size())}, choices));
    if (!sheet.refusal.empty()) {
        EXPECT_TRUE(sheet.rgba.empty());
        return;
    }
    ASSERT_GE(sheet.width, 1);
    ASSERT_GE(sheet.height, 1);
    EXPECT_LE(sheet.width, MAX_SHEET_SIDE);
    EXPECT_LE(sheet.height, MAX_SHEET_SIDE);
    EXPECT_EQ(sheet.rgba.size(), size_t(sheet.width) * size_t(sheet.height) * 4);
    EXPECT_EQ(int64_t(sheet.width), (sheet.columns * sheet.cell_width + sheet.columns - 1) * choices.scale);
    EXPECT_GE(int64_t(sheet.columns) * sheet.rows, sheet.frames);
    for (const EmptyFrame& e : sheet.empty) EXPECT_FALSE(e.why.empty());
}

// Bound: 1,300 lengths and 1,300 flips of a file of 1,300 bytes, each a
// sheet of at most a few thousand pixels or a refusal after the sizes.
TEST(DrawSheet, TheSampleCutAndFlippedEndsInASheetOrARefusal)
{
    const test::ByteString sample =
        test::read_file(std::string(PIXFORM_SOURCE_DIR) + "/samples/SLP00500.SLP");
    SheetChoices choices;
    choices.hotspot = true;
    for (size_t length = 0; length <= sample.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        choices.player = int(length % 9);
        expect_defined(test::ByteString(sample.begin(), sample.begin() + long(length)), choices);
    }
    for (size_t at = 0; at < sample.size(); ++at) {
        SCOPED_TRACE("flip at " + std::to_string(at));
        test::ByteString flipped = sample;
        flipped[at] ^= 0xFF;
        choices.player = int(at % 9);
        choices.background = at % 2 == 0;
        expect_defined(flipped, choices);
    }
}

}  // namespace
}  // namespace pixform
