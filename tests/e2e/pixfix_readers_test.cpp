// pixfix on files that real writers make and readers get wrong, run as a
// modder runs it: 16 bits behind an OS/2 header, bitfields without their
// masks, a mask whose short colour table repeats the palette's first
// entries, and files too large for the memory the run may take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/png_build.h"
#include "support/test_support.h"

namespace pixform::test {
namespace {

const std::string WRITERS = std::string(PIXFORM_TEST_DATA) + "/writers/";

// The 14-byte file header of a bitmap whose pixel data starts at `data_at`.
ByteString file_header(uint32_t file_size, uint32_t data_at)
{
    return cat({hex("42 4D"),     // +0 signature
                le32(file_size),  // +2 file size
                le32(0),          // +6 reserved
                le32(data_at)});  // +10 pixel data offset
}

// A 40-byte information header.
ByteString info_40(int32_t width, int32_t height, int bits, int compression, int colours_used)
{
    return cat({le32(40),            // +14 header size
                le32(width),         // +18 width
                le32(height),        // +22 height, bottom row first
                le16(1),             // +26 planes
                le16(bits),          // +28 bits per pixel
                le32(compression),   // +30 compression
                le32(0),             // +34 image size
                le32(2835),          // +38 horizontal resolution
                le32(2835),          // +42 vertical resolution
                le32(colours_used),  // +46 colours used
                le32(0)});           // +50 important colours
}

struct Case {
    const char* name;
    std::string file;  // the name it is saved under
    ByteString bytes;
    std::string out, err;
    int status;
    ByteString written;  // the frame bitmap expected in its place, none when refused
    ByteString mask;     // an image's opaque mask beside it, which stays as it is; none for a mask
};

// The opaque mask of an image of 3 x 2 pixels, as /X writes it.
ByteString opaque_mask() { return frame_bitmap(3, {"FF FF FF", "FF FF FF"}); }

TEST(PixfixReaders, FilesOfRealWritersAreReadAsTheirWritersMeanThemOrRefusedWithTheReason)
{
    const std::vector<Case> cases = {
        {"16 bits behind a 12-byte OS/2 header: 5-5-5 (white, black, white / black, white, black)",
         "G0050001.BMP",
         cat({file_header(26 + 16, 26),
              le32(12),                      // +14 header size
              le16(3),                       // +18 width
              le16(2),                       // +20 height, bottom row first
              le16(1),                       // +22 planes
              le16(16),                      // +24 bits per pixel
              hex("0000 FF7F 0000 0000"),    // bottom row, padded to 8 bytes
              hex("FF7F 0000 FF7F 0000")}),  // top row
         "G0050001.BMP: written\n", "", 0, frame_bitmap(3, {"FF 00 FF", "00 FF 00"}), opaque_mask()},
        {"a 1-bit mask whose table is two blacks, the palette's first entries: 1 is no mask number",
         "S0050001.BMP",
         cat({file_header(62 + 8, 62), info_40(3, 2, 1, 0, 2),
              hex("00000000 00000000"),  // +54 colour table: black, black
              hex("A0000000"),           // bottom row: 1 0 1
              hex("40000000")}),         // top row: 0 1 0
         "S0050001.BMP: written\n",
         "",
         0,
         frame_bitmap(3, {"00 00 00", "00 00 00"}),
         {}},
        {"a 1-bit image with the same table keeps its numbers: the same colour", "G0050001.BMP",
         cat({file_header(62 + 8, 62), info_40(3, 2, 1, 0, 2), hex("00000000 00000000"), hex("A0000000"),
              hex("40000000")}),
         "G0050001.BMP: written\n", "", 0, frame_bitmap(3, {"00 01 00", "01 00 01"}), opaque_mask()},
        {"bitfields behind a 40-byte header and no masks, as ImageMagick's BMP3: writes 16 bits",
         "G0050001.BMP",
         read_file(WRITERS + "im-bmp3-rgb565-G.BMP"),
         "",
         "G0050001.BMP: bitmap that declares channel masks but holds none before its pixel data\n",
         1,
         {},
         {}},
        {"bitfields whose red and green masks share a bit",
         "G0050001.BMP",
         cat({file_header(66 + 4, 66), info_40(1, 1, 16, 3, 0),
              hex("00FC0000 E0070000 1F000000"),  // +54 red, green, blue masks
              hex("1F00 0000")}),
         "",
         "G0050001.BMP: bitmap whose channel masks share bits\n",
         1,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file(dir / c.file, c.bytes);
        std::vector<std::string> listing = {c.file};
        if (!c.mask.empty()) {
            write_file(dir / "S0050001.BMP", c.mask);
            listing.push_back("S0050001.BMP");
        }
        const RunResult r = run_pixfix(dir.path(), {c.file});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(dir.listing(), listing);
        EXPECT_EQ(to_hex(read_file(dir / c.file)), to_hex(c.written.empty() ? c.bytes : c.written));
        if (!c.mask.empty()) {
            EXPECT_EQ(to_hex(read_file(dir / "S0050001.BMP")), to_hex(c.mask));
        }
    }
}

// A valid file whose pixels need more memory than the run may take (the
// address space held to 512 MiB by prlimit): a 32767 x 32767 grey PNG of
// 1 bit (decoded as 2 GiB of grey and alpha) and an RLE8 bitmap of that
// size that ends at once (1 GiB of numbers). Sanitizers reserve more
// address space than that at start, and wine has no such limit.
TEST(PixfixReaders, AFileThatDoesNotFitInMemorySaysNotEnoughMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the address and thread sanitizers cannot start inside 512 MiB";
#endif
    if (under_runner()) GTEST_SKIP() << "the limit is a POSIX one";
    const uint64_t row_bytes = 1 + 32767 / 8 + 1;  // filter byte, 4096 bytes of pixels
    const ByteString big_png = png_of_stream(ihdr(32767, 32767, 1, 0), {}, zlib_zeros(row_bytes * 32767));
    ASSERT_LT(big_png.size(), size_t(1) << 20);
    const ByteString big_rle = cat({file_header(1078 + 2, 1078), info_40(32767, 32767, 8, 1, 256),
                                    game_palette(),  // +54 colour table
                                    hex("00 01")});  // end of the bitmap
    struct Big {
        std::string name;
        ByteString bytes;
    };
    for (const Big& b : {Big{"G0050001.PNG", big_png}, Big{"S0050001.BMP", big_rle}}) {
        SCOPED_TRACE(b.name);
        ScratchDir dir;
        write_file(dir / b.name, b.bytes);
        const RunResult r = run_pixfix_within(dir.path(), 512 << 20, {b.name});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, b.name + ": not enough memory\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.listing(), std::vector<std::string>{b.name});
    }
}

}  // namespace
}  // namespace pixform::test
