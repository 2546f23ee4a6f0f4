// The outline scan and the run encoder on rows described as runs of mask
// bytes and pixel bytes, in both run searches (a byte at a time, sixteen at a
// time). Every table row carries three bytes behind the row (mask 255, pixel
// 0xEE), as a stored bitmap row does, which must never count; the swept rows
// end where their memory ends, so that a read past the row shows under the
// address sanitizer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/failure.h"
#include "slp/decode_row.h"
#include "slp/encode_row.h"
#include "support/test_support.h"

namespace pixform {
namespace {

using test::hex;
using test::to_hex;

struct Stretch {
    uint8_t mask;
    uint8_t pixel;
    int count;
};

struct Row {
    test::ByteString pixels;
    test::ByteString mask;
    int32_t width = 0;
};

Row make_row(const std::vector<Stretch>& runs)
{
    Row row;
    for (const Stretch& s : runs) {
        row.mask.insert(row.mask.end(), size_t(s.count), s.mask);
        row.pixels.insert(row.pixels.end(), size_t(s.count), s.pixel);
    }
    row.width = int32_t(row.mask.size());
    row.mask.insert(row.mask.end(), 3, 0xFF);  // bytes behind the row
    row.pixels.insert(row.pixels.end(), 3, 0xEE);
    return row;
}

constexpr uint8_t T = 0x00;    // transparent
constexpr uint8_t O = 0xFF;    // opaque
constexpr uint8_t SH = 0x78;   // shadow
constexpr int16_t E = -32768;  // both paddings of an empty row

struct Case {
    const char* name;
    std::vector<Stretch> runs;
    int16_t left;
    int16_t right;
    const char* commands;  // all bytes the row appends
};

// Every run search of this build, the portable one first.
std::vector<RunSearch> searches()
{
    std::vector<RunSearch> all{RunSearch::PORTABLE};
    if (run_search_available(RunSearch::SSE2)) all.push_back(RunSearch::SSE2);
    return all;
}

const char* search_name(RunSearch search) { return search == RunSearch::SSE2 ? "sse2" : "portable"; }

test::ByteString encode_with(RunSearch search, const uint8_t* pixels, const uint8_t* mask, int32_t width,
                             OutlineEntry outline, int64_t* unclassed = nullptr)
{
    test::ByteString out(encoded_row_room(width, outline));
    int64_t count = 0;
    const uint8_t* end = encode_row_with(search, pixels, mask, width, outline, out.data(), count);
    if (unclassed != nullptr) *unclassed = count;
    out.resize(size_t(end - out.data()));
    return out;
}

TEST(EncodeRow, OutlineAndCommands)
{
    const Case cases[] = {
        {"worked example",
         {{T, 9, 2}, {O, 40, 2}, {O, 41, 1}, {SH, 77, 1}, {T, 5, 2}, {18, 3, 1}, {T, 9, 1}},
         2,
         1,
         "27 28 17 29 1B 09 1A 02 0F"},
        {"opaque 1", {{O, 5, 1}}, 0, 0, "17 05 0F"},
        {"opaque 14", {{O, 5, 14}}, 0, 0, "E7 05 0F"},
        {"opaque 15", {{O, 5, 15}}, 0, 0, "07 0F 05 0F"},
        {"opaque 255", {{O, 5, 255}}, 0, 0, "07 FF 05 0F"},
        {"opaque 256", {{O, 5, 256}}, 0, 0, "07 FF 05 07 01 05 0F"},
        {"opaque 510", {{O, 5, 510}}, 0, 0, "07 FF 05 07 FF 05 0F"},
        {"opaque 511", {{O, 5, 511}}, 0, 0, "07 FF 05 07 FF 05 07 01 05 0F"},
        {"shadow 3", {{SH, 0, 3}}, 0, 0, "3B 0F"},
        {"shadow 20", {{SH, 0, 20}}, 0, 0, "0B 14 0F"},
        {"shadow 256", {{SH, 0, 256}}, 0, 0, "0B FF 0B 01 0F"},
        {"player 14", {{19, 0, 14}}, 0, 0, "EA 03 0F"},
        {"player 15", {{19, 0, 15}}, 0, 0, "0A 0F 03 0F"},
        {"player 256", {{19, 0, 256}}, 0, 0, "0A FF 03 0A 01 03 0F"},
        {"gap 1", {{O, 5, 1}, {T, 0, 1}, {O, 5, 1}}, 0, 0, "17 05 05 17 05 0F"},
        {"gap 63", {{O, 5, 1}, {T, 0, 63}, {O, 5, 1}}, 0, 0, "17 05 FD 17 05 0F"},
        {"gap 64", {{O, 5, 1}, {T, 0, 64}, {O, 5, 1}}, 0, 0, "17 05 03 40 17 05 0F"},
        {"gap 300", {{O, 5, 1}, {T, 0, 300}, {O, 5, 1}}, 0, 0, "17 05 13 2C 17 05 0F"},
        {"gap 4095", {{O, 5, 1}, {T, 0, 4095}, {O, 5, 1}}, 0, 0, "17 05 F3 FF 17 05 0F"},
        {"paddings beyond any skip", {{T, 0, 4096}, {O, 5, 1}, {T, 0, 5000}}, 4096, 5000, "17 05 0F"},
        {"player byte 16", {{16, 0, 1}}, 0, 0, "1A 00 0F"},
        {"player byte 25", {{25, 0, 1}}, 0, 0, "1A 09 0F"},
        {"player bytes 17 17 18", {{17, 0, 2}, {18, 0, 1}}, 0, 0, "2A 01 1A 02 0F"},
        {"colour change ends an opaque run", {{O, 5, 2}, {O, 6, 1}}, 0, 0, "27 05 17 06 0F"},
        {"shadow ignores pixels", {{SH, 1, 1}, {SH, 2, 1}, {SH, 3, 1}}, 0, 0, "3B 0F"},
        {"player ignores pixels", {{16, 1, 1}, {16, 2, 1}}, 0, 0, "2A 00 0F"},
        {"all zero", {{T, 7, 6}}, E, E, ""},
        {"width 0", {}, E, E, ""},
        {"single pixel at 5 of 8", {{T, 0, 4}, {O, 0x2A, 1}, {T, 0, 3}}, 4, 3, "17 2A 0F"},
        // Mask bytes of no class are visible to the outline scan and are
        // skipped together with the transparent pixels around them.
        {"no class 1 inside a gap",
         {{O, 5, 1}, {T, 0, 1}, {1, 9, 1}, {T, 0, 1}, {O, 5, 1}},
         0,
         0,
         "17 05 0D 17 05 0F"},
        {"no class 26 alone", {{O, 5, 1}, {26, 9, 1}, {O, 5, 1}}, 0, 0, "17 05 05 17 05 0F"},
        {"no class 119 121 254 join one gap",
         {{SH, 0, 1}, {119, 0, 1}, {T, 0, 2}, {121, 0, 1}, {254, 0, 1}, {SH, 0, 1}},
         0,
         0,
         "1B 15 1B 0F"},
        {"no class at both ends",
         {{T, 0, 1}, {1, 0, 1}, {O, 5, 1}, {254, 0, 1}, {T, 0, 2}},
         1,
         2,
         "05 17 05 05 0F"},
        {"no class only", {{15, 0, 3}}, 0, 0, "0D 0F"},
        {"no class makes a gap of 64",
         {{O, 5, 1}, {T, 0, 60}, {200, 0, 4}, {O, 5, 1}},
         0,
         0,
         "17 05 03 40 17 05 0F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row row = make_row(c.runs);
        for (RunSearch search : searches()) {
            SCOPED_TRACE(search_name(search));
            const OutlineEntry outline = scan_outline_with(search, row.mask.data(), row.width);
            EXPECT_EQ(outline.left_padding, c.left);
            EXPECT_EQ(outline.right_padding, c.right);
            EXPECT_EQ(to_hex(encode_with(search, row.pixels.data(), row.mask.data(), row.width, outline)),
                      to_hex(hex(c.commands)));
        }
        const OutlineEntry outline = scan_outline(row.mask.data(), row.width);
        Bytes out{0xAA};  // the encoder appends behind what is there
        encode_row(row.pixels.data(), row.mask.data(), row.width, outline, out);
        EXPECT_EQ(to_hex(out), to_hex(hex(std::string("AA ") + c.commands)));
    }
}

TEST(EncodeRow, GapOf4096Fails)
{
    const struct {
        const char* name;
        std::vector<Stretch> runs;
    } cases[] = {
        {"transparent 4096", {{O, 5, 1}, {T, 0, 4096}, {O, 5, 1}}},
        {"transparent 4095 and one of no class", {{O, 5, 1}, {T, 0, 4095}, {1, 0, 1}, {O, 5, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Row row = make_row(c.runs);
        const OutlineEntry outline = scan_outline(row.mask.data(), row.width);
        for (RunSearch search : searches()) {
            SCOPED_TRACE(search_name(search));
            test::ByteString room(encoded_row_room(row.width, outline));
            int64_t unclassed = 0;
            EXPECT_THROW(encode_row_with(search, row.pixels.data(), row.mask.data(), row.width, outline,
                                         room.data(), unclassed),
                         Failure);
        }
        Bytes out{0xAA};
        EXPECT_THROW(encode_row(row.pixels.data(), row.mask.data(), row.width, outline, out), Failure);
        EXPECT_EQ(to_hex(out), "AA");  // a failed row leaves nothing behind
    }
}

// A row in memory of exactly its width: a read past its end is a read past
// the allocation.
struct ExactRow {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> mask;
    int32_t width() const { return int32_t(mask.size()); }
};

// Rows as the sweep makes them: stretches of one kind each, their lengths
// drawn around the sizes where a sixteen-byte search changes step (15 to 17,
// 31 to 33) and where counts change form (14, 15, 63, 64, 255, 256), with
// transparent paddings of any length on both sides.
ExactRow random_row(std::mt19937& rng)
{
    static const int LENGTHS[] = {1,  1,  1,  2,  2,  3,  4,  7,  8,  9,   14,
                                  15, 16, 17, 31, 32, 33, 40, 63, 64, 255, 256};
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    ExactRow row;
    auto add = [&](uint8_t mask, uint8_t pixel, int count) {
        row.mask.insert(row.mask.end(), size_t(count), mask);
        row.pixels.insert(row.pixels.end(), size_t(count), pixel);
    };
    add(0, uint8_t(rng()), pick(40));
    const int stretches = pick(12);
    for (int s = 0; s < stretches; ++s) {
        const int count = LENGTHS[pick(int(sizeof LENGTHS / sizeof LENGTHS[0]))];
        switch (pick(8)) {
        case 0:  // transparent, pixels of any colour
            for (int i = 0; i < count; ++i) add(0, uint8_t(rng()), 1);
            break;
        case 1:  // opaque in one colour
            add(255, uint8_t(rng()), count);
            break;
        case 2:  // a colour list, neighbours equal now and then
            for (int i = 0; i < count; ++i) add(255, uint8_t(rng() % 6), 1);
            break;
        case 3:  // a colour list of random colours
            for (int i = 0; i < count; ++i) add(255, uint8_t(rng()), 1);
            break;
        case 4:  // shadow, pixels of any colour
            for (int i = 0; i < count; ++i) add(120, uint8_t(rng()), 1);
            break;
        case 5:  // player colour of one shade
            add(uint8_t(16 + pick(10)), uint8_t(rng()), count);
            break;
        case 6:  // player colours of changing shades, the edges 15 and 26 among them
            for (int i = 0; i < count; ++i) add(uint8_t(15 + pick(12)), uint8_t(rng()), 1);
            break;
        default:  // mask bytes of every value
            for (int i = 0; i < count; ++i) add(uint8_t(rng()), uint8_t(rng()), 1);
            break;
        }
    }
    add(0, uint8_t(rng()), pick(40));
    row.pixels.shrink_to_fit();
    row.mask.shrink_to_fit();
    return row;
}

// What decoding the commands must give back: every position its mask class,
// opaque pixels their colour, and mask bytes of no class transparent.
void expect_round_trip(const ExactRow& row, OutlineEntry outline, const test::ByteString& commands)
{
    const int player = 3;
    std::vector<uint8_t> pixels(MAX_ROW_BYTES + 4), mask(MAX_ROW_BYTES + 4);
    const SlpFile file{commands.data(), int64_t(commands.size())};
    ASSERT_EQ(decode_row(file, 0, outline, row.width(), player, pixels.data(), mask.data()),
              size_t(row.width()));
    for (size_t k = 0; k < row.mask.size(); ++k) {
        const uint8_t m = row.mask[k];
        if (m == MASK_OPAQUE)
            ASSERT_TRUE(mask[k] == m && pixels[k] == row.pixels[k]) << "opaque at " << k;
        else if (m == MASK_SHADOW)
            ASSERT_TRUE(mask[k] == m && pixels[k] == MASK_SHADOW) << "shadow at " << k;
        else if (m >= 16 && m <= 25)
            ASSERT_TRUE(mask[k] == m && pixels[k] == uint8_t(m - 16 + 16 * player)) << "player at " << k;
        else
            ASSERT_TRUE(mask[k] == 0 && pixels[k] == 0) << "transparent at " << k;
    }
}

// Mask bytes that are neither transparent nor of a class, counted plainly.
int64_t unclassed_in(const std::vector<uint8_t>& mask)
{
    int64_t count = 0;
    for (uint8_t m : mask) count += m != 0 && m != 255 && m != 120 && (m < 16 || m > 25);
    return count;
}

// Both searches on one row: the same outline, the same count of mask bytes
// of no class, and the same bytes, or both failing; and what they give
// decodes back to the row.
void expect_searches_agree(const ExactRow& row)
{
    const OutlineEntry outline = scan_outline_with(RunSearch::PORTABLE, row.mask.data(), row.width());
    const OutlineEntry fast = scan_outline_with(RunSearch::SSE2, row.mask.data(), row.width());
    ASSERT_EQ(fast.left_padding, outline.left_padding);
    ASSERT_EQ(fast.right_padding, outline.right_padding);
    bool portable_failed = false, sse2_failed = false;
    test::ByteString expected, got;
    int64_t portable_count = 0, sse2_count = 0;
    try {
        expected = encode_with(RunSearch::PORTABLE, row.pixels.data(), row.mask.data(), row.width(), outline,
                               &portable_count);
    } catch (const Failure&) {
        portable_failed = true;
    }
    try {
        got = encode_with(RunSearch::SSE2, row.pixels.data(), row.mask.data(), row.width(), outline,
                          &sse2_count);
    } catch (const Failure&) {
        sse2_failed = true;
    }
    ASSERT_EQ(sse2_failed, portable_failed);
    ASSERT_EQ(to_hex(got), to_hex(expected));
    if (portable_failed) return;
    ASSERT_EQ(portable_count, unclassed_in(row.mask));
    ASSERT_EQ(sse2_count, unclassed_in(row.mask));
    expect_round_trip(row, outline, expected);
}

TEST(EncodeRow, SearchesAgreeOnSweptRows)
{
    if (!run_search_available(RunSearch::SSE2)) GTEST_SKIP() << "this build has no SSE2 search";
    std::mt19937 rng(20261222);
    for (int i = 0; i < 8000; ++i) {
        const ExactRow row = random_row(rng);
        SCOPED_TRACE("row " + std::to_string(i) + ", width " + std::to_string(row.width()));
        expect_searches_agree(row);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(EncodeRow, SearchesAgreeOnEveryTailLength)
{
    // A visible span ending at every distance from the end of the row's
    // memory, and runs of every length up to 40, for each kind of run.
    if (!run_search_available(RunSearch::SSE2)) GTEST_SKIP() << "this build has no SSE2 search";
    // 1: a gap of no class ending on a shadow pixel; 200: the span ends on
    // a mask byte of no class, right before the transparent padding.
    const uint8_t kinds[] = {255, 120, 19, 1, 200};
    for (uint8_t kind : kinds) {
        for (int run = 1; run <= 40; ++run) {
            for (int right = 0; right <= 18; ++right) {
                ExactRow row;
                row.mask.assign(size_t(3 + run + right), 0);
                row.pixels.assign(row.mask.size(), 7);
                row.mask[2] = 255;  // an opaque pixel before the run
                for (int i = 0; i < run; ++i) row.mask[size_t(3 + i)] = kind;
                if (kind == 1) row.mask[size_t(3 + run - 1)] = 120;  // a gap ends on a visible pixel
                SCOPED_TRACE("kind " + std::to_string(kind) + " run " + std::to_string(run) + " right " +
                             std::to_string(right));
                expect_searches_agree(row);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(EncodeRow, CountsMaskBytesOfNoClassInRowsOfAnyLength)
{
    // Every `every`th byte has no class (the values next to the classes in
    // turn), the others run through the classes, so no gap is long enough
    // to fail. Rows of every length around sixteen and long ones.
    struct Case {
        const char* name;
        int width;
        int every;
        int64_t count;
    };
    const Case CASES[] = {
        {"empty row", 0, 1, 0},
        {"one byte", 1, 1, 1},
        {"fifteen", 15, 1, 15},
        {"seventeen, every second", 17, 2, 9},
        {"every byte of 4080", 4080, 1, 4080},
        {"every byte of 4081", 4081, 1, 4081},
        {"every third of 32767", 32767, 3, 10923},
    };
    const uint8_t unclassed[] = {1, 15, 26, 119, 121, 254};
    const uint8_t classed[] = {0, 255, 120, 16, 25};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> mask(size_t(c.width));
        for (int k = 0; k < c.width; ++k)
            mask[size_t(k)] = k % c.every == 0 ? unclassed[k % 6] : classed[k % 5];
        const std::vector<uint8_t> pixels(mask.size(), 7);
        const OutlineEntry outline = scan_outline(mask.data(), c.width);
        for (RunSearch search : searches()) {
            SCOPED_TRACE(search_name(search));
            int64_t count = -1;
            encode_with(search, pixels.data(), mask.data(), c.width, outline, &count);
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST(EncodeRow, SearchesAgreeOnTheFuzzCorpus)
{
    // The encode fuzz target's inputs: byte 0 the player, then the pixel
    // row, then the mask row.
    if (!run_search_available(RunSearch::SSE2)) GTEST_SKIP() << "this build has no SSE2 search";
    const std::string folder = std::string(PIXFORM_SOURCE_DIR) + "/fuzz/corpus/encode/";
    int inputs = 0;
    for (const std::string& name : test::files_in(folder)) {
        const test::ByteString data = test::read_file(folder + name);
        if (data.empty()) continue;
        const size_t half = (data.size() - 1) / 2;
        ExactRow row;
        row.pixels.assign(data.begin() + 1, data.begin() + 1 + ptrdiff_t(half));
        row.mask.assign(data.begin() + 1 + ptrdiff_t(half), data.begin() + 1 + ptrdiff_t(2 * half));
        SCOPED_TRACE(name);
        expect_searches_agree(row);
        ++inputs;
    }
    EXPECT_GE(inputs, 5);
}

}  // namespace
}  // namespace pixform
