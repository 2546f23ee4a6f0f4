// A sprite of any number of one-pixel frames that tell each other apart, for
// tests of frame order: the SLP bytes as /B writes them, and the three files
// /X makes of each frame, all worked out from the file formats. Reads no
// file and runs nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {

// Frame n (from 1) is one opaque pixel of colour n mod 256 with the
// hot-spot (n, -n): no two frames share a centre file.
inline uint8_t numbered_colour(int n) { return uint8_t(n % 256); }

// The SLP file: the header, a record a frame, then each frame's block of 11
// bytes: its outline table (no transparent pixel left or right), its row
// table (one command offset) and its one row, a Fill of one pixel (17) and
// the row's end (0F).
inline ByteString numbered_sprite(int frames)
{
    ByteString slp = cat({as_bytes("2.0N"),                                    // +0 version
                          le32(frames),                                        // +4 frame_count
                          as_bytes("RGE RLE shape file"), ByteString(6, 0)});  // +8 comment
    const int64_t first_block = 32 + 32 * int64_t(frames);
    for (int n = 1; n <= frames; ++n) {
        const int64_t block = first_block + 11 * int64_t(n - 1);
        append(slp, cat({le32(block + 4),  // +0 row table
                         le32(block),      // +4 outline table
                         le32(0),          // +8 palette
                         le32(0),          // +12 properties
                         le32(1),          // +16 width
                         le32(1),          // +20 height
                         le32(n),          // +24 center_x
                         le32(-n)}));      // +28 center_y
    }
    for (int n = 1; n <= frames; ++n) {
        const int64_t block = first_block + 11 * int64_t(n - 1);
        append(slp, cat({le16(0),
                         le16(0),          // outline: left, right
                         le32(block + 8),  // the row's first command
                         {0x17, numbered_colour(n), 0x0F}}));
    }
    return slp;
}

// What /X writes for frame n: the image, its mask (255, opaque) and the
// centre file, " n ,-n " and CR LF.
inline ByteString numbered_image(int n) { return frame_bitmap(1, 1, {numbered_colour(n), 0, 0, 0}); }
inline ByteString numbered_mask() { return frame_bitmap(1, 1, hex("FF 00 00 00")); }
inline std::string numbered_centre_file(int n)
{
    return " " + std::to_string(n) + " ,-" + std::to_string(n) + " \r\n";
}

// The name /X gives frame n's file of a kind (C, G or S) for a sprite whose
// characters 4 to 8 are `stem`: the frame number in upper-case hexadecimal,
// two digits at least.
inline std::string numbered_file_name(char kind, const std::string& stem, int n)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string number;
    for (unsigned v = unsigned(n); v != 0; v /= 16) number.insert(number.begin(), DIGITS[v % 16]);
    if (number.size() < 2) number.insert(number.begin(), '0');
    return std::string(1, kind) + stem + number + (kind == 'C' ? ".TXT" : ".BMP");
}

// What differs between a folder and the files /X makes of a numbered sprite
// of `frames` frames whose stem is `stem`, beside the files named in
// `others`: the first wrong or missing file, or a wrong listing; empty when
// every file is there with its bytes and nothing else is.
inline std::string numbered_frames_differ(const std::string& folder, const std::string& stem, int frames,
                                          std::vector<std::string> others = {})
{
    std::vector<std::string> expected = std::move(others);
    const ByteString mask = numbered_mask();
    for (int n = 1; n <= frames; ++n) {
        const std::string g = numbered_file_name('G', stem, n), s = numbered_file_name('S', stem, n),
                          c = numbered_file_name('C', stem, n);
        if (!exists(folder + "/" + g) || read_file(folder + "/" + g) != numbered_image(n)) return g;
        if (!exists(folder + "/" + s) || read_file(folder + "/" + s) != mask) return s;
        if (!exists(folder + "/" + c) || as_string(read_file(folder + "/" + c)) != numbered_centre_file(n))
            return c;
        expected.insert(expected.end(), {g, s, c});
    }
    std::sort(expected.begin(), expected.end());
    if (files_in(folder) != expected) return "the listing of " + folder;
    return "";
}

}  // namespace pixform::test
