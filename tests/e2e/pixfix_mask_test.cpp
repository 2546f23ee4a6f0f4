// The mask rules of pixfix, run on files built here: an image's alpha 0
// clears its frame's mask or makes one, painted pixels that the mask hides
// are counted or (--grow-mask) made opaque, partial alpha is counted, and a
// mask that cannot be used is refused while the image is still written.
// Then a new sprite drawn in RGBA goes through pixfix, /B and /X.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

// Pixels as 0xAARRGGBB.
constexpr uint32_t T = 0x00000000;    // fully transparent
// In an image this and a pixel of alpha 0 both end up as entry 0, so the written bitmap cannot
// tell them apart. In a mask, black stands for transparent.
constexpr uint32_t K = 0xFF000000;    // black, entry 0
// The mask colour for opaque. In an image it is an ordinary colour, so a white pixel there counts
// as painted like the orange ones.
constexpr uint32_t W = 0xFFFFFFFF;    // white, entry 255
constexpr uint32_t P = 0xFFFFDBB3;    // light orange, entry 80 (50)
// A mask pixel of this colour counts as not yet transparent: clearing one reports a pixel made
// transparent, just as clearing a white one does.
constexpr uint32_t D = 0xFF373737;    // dark grey, entry 120 (78): shadow in a mask
// Its channels, FF 2F 2F, are the (255, 47, 47) that the refusal of an unusable mask has to print.
constexpr uint32_t RED = 0xFFFF2F2F;  // entry 36: no mask colour

// The frame of every case: 4 x 2, transparent at both ends of its top row.
const PixelRows ERASED = {{T, P, P, T}, {P, W, W, P}};
// The same picture with its two corners opaque black instead of erased. It must give the same
// image bitmap as ERASED, yet clear no mask and make none, so it shows that the alpha decides
// about the mask and entry 0 in the image does not.
const PixelRows OPAQUE_FRAME = {{K, P, P, K}, {P, W, W, P}};

// What pixfix writes for it, and the mask that its transparency makes.
ByteString image_bitmap() { return frame_bitmap(4, {"00 50 50 00", "50 FF FF 50"}); }
// 00 where ERASED has alpha 0 and FF everywhere else, whatever the colour there. Most rows that
// end with a changed mask are arranged to arrive at exactly these bytes, from different starting
// masks.
ByteString made_mask() { return frame_bitmap(4, {"00 FF FF 00", "FF FF FF FF"}); }

using Files = std::vector<std::pair<std::string, ByteString>>;

// One run of pixfix: the folder it starts from, its command line, and all it may print, return and
// leave behind. The test loop treats the rows alike, so a new rule needs a new row and no new
// code.
struct Case {
    const char* name;
    // A name may have one folder in front, which the loop creates. A name that ends in a slash is
    // itself a folder, and its bytes are not used.
    Files before;  // the folder before the run
    // Passed on in this order, which the report follows: with G1.PNG before S1.PNG the cleared
    // pixels are reported before the line for S1.PNG, and with S1.PNG first they come after it.
    // Both orders must leave the same files.
    std::vector<std::string> args;
    // Compared as whole strings, so an extra line, a missing line end or a line on the wrong
    // stream fails the row.
    std::string out, err;
    // 1 in each row that expects text in err, even where the image is still written, and 0 in the
    // others.
    int status;
    // Left empty, as in the dry runs, it demands that the run changed and added nothing.
    Files after;  // files new or changed; every other file must be as before
};

// The first `keep` bytes; `keep` must not be larger than the size, or the range runs past the end.
// The mask rows use 1080: the headers and the 256-entry palette take 54 + 1024 = 1078 bytes, so 2
// of the 8 pixel bytes remain and the cut falls inside the pixel rows.
ByteString cut(const ByteString& bytes, size_t keep)
{
    return ByteString(bytes.begin(), bytes.begin() + long(keep));
}

// The counts in the rows can be checked by hand. For --grow-mask, the mask 00 00 FF 00 / FF FF FF
// 00 hides four pixels of OPAQUE_FRAME: two are black, entry 0, and do not count as painted; the
// orange ones at (1, 0) and (3, 1) do, which gives 2 and, once they are made opaque, made_mask().
// With ERASED and the mask FF 00 FF 78 / FF FF FF 00, the two top corners are cleared and the same
// two orange pixels grown. Partial alpha counts 0x80, 0x01 and 0xFE, hence 3.
const std::vector<Case>& cases()
{
    // Built on the first call, from inside the running test, so the helpers that make the pictures
    // do not run during static initialisation. The returned reference stays valid until the
    // program ends.
    static const std::vector<Case> table = {
        {"alpha PNG without a mask: the mask is made",
         {{"G1.PNG", png_rgba(ERASED)}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\nS1.BMP: made from G1.PNG\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"the same, dry run",
         {{"G1.PNG", png_rgba(ERASED)}},
         {"--dry-run", "G1.PNG"},
         "G1.PNG: would be written as G1.BMP\nS1.BMP: would be made from G1.PNG\n",
         "",
         0,
         {}},
        {"a name in a folder, and a lower-case g",
         {{"art/g1.png", png_rgba(ERASED)}},
         {"art/g1.png"},
         "art/g1.png: written as art/g1.BMP\nart/S1.BMP: made from art/g1.png\n",
         "",
         0,
         {{"art/g1.BMP", image_bitmap()}, {"art/S1.BMP", made_mask()}}},
        {"erased pixels clear the mask beside the image (opaque and shadow there)",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", frame_bitmap(4, {"FF FF FF 78", "FF FF FF FF"})}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\nS1.BMP: 2 pixels made transparent, from G1.PNG\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"the same, dry run",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", frame_bitmap(4, {"FF FF FF 78", "FF FF FF FF"})}},
         {"--dry-run", "G1.PNG"},
         "G1.PNG: would be written as G1.BMP\nS1.BMP: 2 pixels would be made transparent, from G1.PNG\n",
         "",
         0,
         {}},
        {"a mask that is transparent there already is left as it is, though an editor saved it",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", true_colour_bitmap(24, {{K, W, W, K}, {W, W, W, W}})}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}}},
        {"alpha PNG with its mask named too: the named one, as painted, then the transparency",
         {{"G1.PNG", png_rgba(ERASED)},
          {"S1.PNG", png_rgba({{W, W, W, D}, {W, W, W, W}})},
          {"S1.BMP", frame_bitmap(4, {"00 00 00 00", "00 00 00 00"})}},  // the old mask, replaced
         {"G1.PNG", "S1.PNG"},
         "G1.PNG: written as G1.BMP\nS1.BMP: 2 pixels made transparent, from G1.PNG\nS1.PNG: written as "
         "S1.BMP\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"the mask named by another spelling of its folder: still the named one, then the transparency",
         {{"art/G1.PNG", png_rgba(ERASED)}, {"art/S1.PNG", png_rgba({{W, W, W, D}, {W, W, W, W}})}},
         {"art/G1.PNG", "./art/S1.PNG"},
         "art/G1.PNG: written as art/G1.BMP\nart/S1.BMP: 2 pixels made transparent, from art/G1.PNG\n"
         "./art/S1.PNG: written as ./art/S1.BMP\n",
         "",
         0,
         {{"art/G1.BMP", image_bitmap()}, {"art/S1.BMP", made_mask()}}},
        {"two source files of one target: the later one is left out, not written over the first's",
         {{"G1.PNG", png_rgba(ERASED)}, {"G1.BMP", frame_bitmap(4, {"01 01 01 01", "01 01 01 01"})}},
         {"G1.PNG", "G1.BMP"},
         "G1.PNG: written as G1.BMP\nS1.BMP: made from G1.PNG\n",
         "G1.BMP: G1.BMP is written from G1.PNG already; left out\n",
         1,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"the mask named first",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.PNG", png_rgba({{W, W, W, D}, {W, W, W, W}})}},
         {"S1.PNG", "G1.PNG"},
         "S1.PNG: written as S1.BMP\nG1.PNG: written as G1.BMP\nS1.BMP: 2 pixels made transparent, from "
         "G1.PNG\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"a named mask that the transparency leaves as it is",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", made_mask()}},
         {"G1.PNG", "S1.BMP"},
         "G1.PNG: written as G1.BMP\nS1.BMP: already fine\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}}},
        {"an alpha channel with no pixel of alpha 0 changes no mask",
         {{"G1.PNG", png_rgba(OPAQUE_FRAME)},
          {"S1.BMP", true_colour_bitmap(24, {{K, W, W, K}, {W, W, W, W}})}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}}},
        {"an alpha channel with no pixel of alpha 0 makes no mask",
         {{"G1.PNG", png_rgba(OPAQUE_FRAME)}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\nG1.PNG: no mask made (no transparent pixel)\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}}},
        {"the same, dry run",
         {{"G1.PNG", png_rgba(OPAQUE_FRAME)}},
         {"--dry-run", "G1.PNG"},
         "G1.PNG: would be written as G1.BMP\nG1.PNG: no mask would be made (no transparent pixel)\n",
         "",
         0,
         {}},
        {"the alpha of a 32-bit bitmap is ignored",
         {{"G1.BMP", true_colour_bitmap(32, {{0x00000000, 0x00FFDBB3, 0x00FFDBB3, 0x00000000},
                                             {0x00FFDBB3, 0x00FFFFFF, 0x00FFFFFF, 0x00FFDBB3}})}},
         {"G1.BMP"},
         "G1.BMP: written\nG1.BMP: no mask made (no transparent pixel)\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}}},
        {"painted pixels that the mask hides are counted, the mask kept",
         {{"G1.BMP", true_colour_bitmap(24, OPAQUE_FRAME)},
          {"S1.BMP", frame_bitmap(4, {"00 00 FF 00", "FF FF FF 00"})}},
         {"G1.BMP"},
         "G1.BMP: written\nG1.BMP: 2 pixels painted where S1.BMP is transparent; they do not show\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}}},
        {"--grow-mask makes them opaque",
         {{"G1.BMP", true_colour_bitmap(24, OPAQUE_FRAME)},
          {"S1.BMP", frame_bitmap(4, {"00 00 FF 00", "FF FF FF 00"})}},
         {"--grow-mask", "G1.BMP"},
         "G1.BMP: written\nS1.BMP: 2 pixels made opaque, from G1.BMP\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"the same, dry run",
         {{"G1.BMP", true_colour_bitmap(24, OPAQUE_FRAME)},
          {"S1.BMP", frame_bitmap(4, {"00 00 FF 00", "FF FF FF 00"})}},
         {"--grow-mask", "--dry-run", "G1.BMP"},
         "G1.BMP: would be written\nS1.BMP: 2 pixels would be made opaque, from G1.BMP\n",
         "",
         0,
         {}},
        {"erased and painted pixels together, with --grow-mask",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", frame_bitmap(4, {"FF 00 FF 78", "FF FF FF 00"})}},
         {"G1.PNG", "--grow-mask"},
         "G1.PNG: written as G1.BMP\nS1.BMP: 2 pixels made transparent, from G1.PNG\n"
         "S1.BMP: 2 pixels made opaque, from G1.PNG\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"partial alpha is mapped as opaque and counted",
         {{"G1.PNG", png_rgba({{T, 0x80FFDBB3, 0x01FFDBB3, T}, {P, 0xFEFFFFFF, W, P}})}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP; 3 pixels partly transparent, taken as opaque\nS1.BMP: made from "
         "G1.PNG\n",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"--quiet prints no report line",
         {{"G1.PNG", png_rgba(ERASED)}},
         {"--quiet", "G1.PNG"},
         "",
         "",
         0,
         {{"G1.BMP", image_bitmap()}, {"S1.BMP", made_mask()}}},
        {"a mask cut short is refused, the image still written",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", cut(made_mask(), 1080)}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "S1.BMP: bitmap cut short inside its pixel rows\n",
         1,
         {{"G1.BMP", image_bitmap()}}},
        {"the same under --quiet",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", cut(made_mask(), 1080)}},
         {"--quiet", "G1.PNG"},
         "",
         "S1.BMP: bitmap cut short inside its pixel rows\n",
         1,
         {{"G1.BMP", image_bitmap()}}},
        {"a mask of no mask colours is refused with their count",
         {{"G1.PNG", png_rgba(ERASED)},
          {"S1.BMP", true_colour_bitmap(24, {{RED, RED, W, RED}, {W, RED, W, W}})}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "S1.BMP: pixel (0, 0) has colour (255, 47, 47), which is no mask colour (4 such pixels)\n",
         1,
         {{"G1.BMP", image_bitmap()}}},
        {"a named mask with a soft edge is refused with the pixel's alpha",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.PNG", png_rgba({{K, W, W, 0x03FFAAAA}, {W, W, 0x80FFAAAA, W}})}},
         {"G1.PNG", "S1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "S1.PNG: pixel (3, 0) has colour (255, 170, 170) and alpha 3, which is no mask colour (2 such "
         "pixels)\n",
         1,
         {{"G1.BMP", image_bitmap()}}},
        {"a mask of another size is left as it is",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP", frame_bitmap(3, {"FF FF FF", "FF FF FF"})}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "S1.BMP: 3 x 2 pixels, not the 4 x 2 of G1.PNG; left as it is\n",
         1,
         {{"G1.BMP", image_bitmap()}}},
        {"a folder where the mask would be",
         {{"G1.PNG", png_rgba(ERASED)}, {"S1.BMP/", {}}},
         {"G1.PNG"},
         "G1.PNG: written as G1.BMP\n",
         "S1.BMP: not a file\n",
         1,
         {{"G1.BMP", image_bitmap()}}},
    };
    return table;
}

// Each row is checked from four sides: what was printed and returned, the files that should be new
// or changed, the files that should be untouched, and the full listing. The checks are EXPECTs, so
// one bad row shows all its differences and the later rows still run.
TEST(PixfixMask, EveryRuleOfAFramesMask)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that a mask left by one row cannot change the next, where
        // its absence may be the point.
        ScratchDir dir;
        // Every name that should exist at the end, folders with their trailing slash. The set
        // drops repeated names and keeps them sorted, the form in which the listing is compared
        // below.
        std::set<std::string> names;
        for (const auto& [name, bytes] : c.before) {
            const size_t slash = name.find('/');
            // The insert succeeds only for a folder not met before, so art/ is made once although
            // two files lie in it. For "S1.BMP/" the part up to the slash is the whole name, and a
            // folder S1.BMP is made where a mask would go.
            if (slash != std::string::npos && names.insert(name.substr(0, slash + 1)).second)
                make_dir(dir / name.substr(0, slash));
            if (name.back() != '/') write_file(dir / name, bytes);
            names.insert(name);
        }
        const RunResult r = run_pixfix(dir.path(), c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        // A file that replaces an old one is in the set already; a new one joins it here, so that
        // the listing expects it.
        for (const auto& [name, bytes] : c.after) {
            names.insert(name);
            EXPECT_EQ(to_hex(read_file(dir / name)), to_hex(bytes)) << name;
        }
        for (const auto& [name, bytes] : c.before) {
            // Listed in `after` by name, whatever its bytes. A file not listed there must have
            // kept its old ones, which covers the PNG inputs and, in a dry run, the whole folder.
            const bool changed =
                std::any_of(c.after.begin(), c.after.end(), [&](const auto& a) { return a.first == name; });
            if (!changed && name.back() != '/') {
                EXPECT_EQ(to_hex(read_file(dir / name)), to_hex(bytes)) << name;
            }
        }
        // Catches what the comparisons by name cannot: a mask made where none should be, a file
        // written in a dry run, or a temporary file left over.
        EXPECT_EQ(dir.listing(), std::vector<std::string>(names.begin(), names.end()));
    }
}

// A sprite drawn from nothing: an RGBA frame with a transparent background,
// saved as a PNG; pixfix makes its bitmap and its mask, the centre file is
// written by hand, /B builds, and /X gives the painted frame back.
TEST(PixfixMask, ANewSpriteFromAnRgbaPngThroughBuildAndExtract)
{
    // Five pixels wide, so the bitmap rows need three bytes of padding, unlike the 4-pixel frames
    // above. Seven pixels have alpha 0.
    const PixelRows frame = {
        {T, T, P, P, T},
        {T, P, W, P, T},
        {P, W, 0xFF373737, W, P},  // dark grey: an ordinary colour in an image
        {T, P, P, P, T},
    };
    ScratchDir dir;
    write_file(dir / "G0070001.PNG", png_rgba(frame));
    const RunResult r = run_pixfix(dir.path(), {"G0070001.PNG"});
    EXPECT_EQ(r.out, "G0070001.PNG: written as G0070001.BMP\nS0070001.BMP: made from G0070001.PNG\n");
    EXPECT_EQ(r.err, "");
    // The build below reads the files this run writes, so a failed run ends the test here.
    ASSERT_EQ(r.status, 0);
    // The erased pixels become entry 0, and the dark grey centre keeps its own entry, 78.
    const ByteString image =
        frame_bitmap(5, {"00 00 50 50 00", "00 50 FF 50 00", "50 FF 78 FF 50", "00 50 50 50 00"});
    // The grey centre is FF here, not 78: a mask made from transparency takes an opaque pixel as
    // opaque and does not read a shadow from its colour.
    const ByteString mask =
        frame_bitmap(5, {"00 00 FF FF 00", "00 FF FF FF 00", "FF FF FF FF FF", "00 FF FF FF 00"});
    EXPECT_EQ(to_hex(read_file(dir / "G0070001.BMP")), to_hex(image));
    EXPECT_EQ(to_hex(read_file(dir / "S0070001.BMP")), to_hex(mask));

    // pixfix wrote no such file, and it has to be in place before /B. The spaces and the line end
    // are those expected back from /X, since the text is compared byte for byte at the end.
    write_file(dir / "C0070001.TXT", " 2 , 3 \r\n");  // the hot-spot: x 2, y 3 from the top-left pixel
    EXPECT_EQ(run_pixform(dir.path(), {"/B", "SLP00701", "G0070001"}).out,
              "Processing 1 images into file SLP00701.SLP\r\nFinished Processing\r\n");
    // An empty folder that receives only the SLP file, so whatever /X leaves there comes from that
    // file and not from the bitmaps it was built from.
    ScratchDir back;
    write_file(back / "SLP00701.SLP", read_file(dir / "SLP00701.SLP"));
    EXPECT_EQ(run_pixform(back.path(), {"/X", "SLP00701"}).out,
              "Processing 1 images from SLP00701.SLP\r\nFinished Processing\r\n");
    // The extracted names follow the SLP file and not the source frame: 00701 and frame 01 give
    // G0070101, though the build started from G0070001.
    EXPECT_EQ(to_hex(read_file(back / "G0070101.BMP")), to_hex(image));
    EXPECT_EQ(to_hex(read_file(back / "S0070101.BMP")), to_hex(mask));
    EXPECT_EQ(as_string(read_file(back / "C0070101.TXT")), " 2 , 3 \r\n");
    // One frame gives exactly three files beside the SLP, so a second frame or a stray file would
    // show here.
    EXPECT_EQ(back.listing(),
              (std::vector<std::string>{"C0070101.TXT", "G0070101.BMP", "S0070101.BMP", "SLP00701.SLP"}));
}

}  // namespace
}  // namespace pixform::test
