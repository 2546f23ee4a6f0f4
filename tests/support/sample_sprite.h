// The shipped sample sprite, samples/SLP00500.SLP, as worked out by hand from
// the frame records and draw commands its generator writes: each frame's
// size, centre and files, what /L prints for it, and frame 4's stored rows.
// Reads no file and runs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixform::test {

// The four frames in order (samples/README.md has them as a table).
struct SampleFrame {
    int32_t width;
    int32_t height;
    int32_t x;  // centre
    int32_t y;
    const char* centre_file;  // the bytes of its centre file
    size_t bitmap_size;       // each of its bitmaps: 1078 + height x the stored row
};

inline constexpr SampleFrame SAMPLE_FRAMES[4] = {
    {9, 12, 4, 11, " 4 , 11 \r\n", 1078 + 12 * 12},  // rows of 9 stored in 12 bytes
    {13, 5, 6, 4, " 6 , 4 \r\n", 1078 + 5 * 16},     // rows of 13 in 16
    {96, 8, 1, 7, " 1 , 7 \r\n", 1078 + 8 * 96},     // rows of 96, no padding
    {6, 7, 0, 6, " 0 , 6 \r\n", 1078 + 7 * 8},       // rows of 6 in 8
};

// What /L prints for the sample: the heading, then a row a frame; a number
// is a blank, its digits and a blank, then blanks to the next 14-column zone.
inline std::string sample_listing()
{
    const std::string s11(11, ' '), s10(10, ' ');
    std::string table =
        "Img #         X Size        Y Size        X Center      YCenter\r\n"
        "-----         ------        ------        --------      -------\r\n";
    table += " 1 " + s11 + " 9 " + s11 + " 12 " + s10 + " 4 " + s11 + " 11 \r\n";
    table += " 2 " + s11 + " 13 " + s10 + " 5 " + s11 + " 6 " + s11 + " 4 \r\n";
    table += " 3 " + s11 + " 96 " + s10 + " 8 " + s11 + " 1 " + s11 + " 7 \r\n";
    table += " 4 " + s11 + " 6 " + s11 + " 7 " + s11 + " 0 " + s11 + " 6 \r\n";
    return table;
}

// The flag, frame 4, worked out from the generator's commands: a pole of
// colour 0x38 with player colours 0 to 5 and one shadow pixel, an empty row
// above and below; 8-byte stored rows, bottom row first (7 x 8 bytes behind
// the 1078 of header and palette).
inline constexpr const char* SAMPLE_FRAME_4_PIXELS =
    "00 00 00 00 00 00 00 00"   // row 6: empty
    "38 00 00 00 00 00 00 00"   // row 5: pole
    "38 00 00 00 00 00 00 00"   // row 4: pole
    "38 13 12 11 10 78 00 00"   // row 3: PlayerCopy 3 2 1 0, shadow
    "38 15 15 15 15 00 00 00"   // row 2: PlayerFill 4 of 5
    "38 10 11 12 13 00 00 00"   // row 1: PlayerCopy 0 1 2 3
    "00 00 00 00 00 00 00 00";  // row 0: empty

// Its mask: FF where the image has a colour, the player colour and shadow
// bytes as in the image, 00 where it is transparent.
inline constexpr const char* SAMPLE_FRAME_4_MASK =
    "00 00 00 00 00 00 00 00"   // row 6
    "FF 00 00 00 00 00 00 00"   // row 5
    "FF 00 00 00 00 00 00 00"   // row 4
    "FF 13 12 11 10 78 00 00"   // row 3
    "FF 15 15 15 15 00 00 00"   // row 2
    "FF 10 11 12 13 00 00 00"   // row 1
    "00 00 00 00 00 00 00 00";  // row 0

}  // namespace pixform::test
