// Lays out and draws the frames of an SLP file as one RGBA sprite sheet, each
// frame as the game draws it. Pure: the file's bytes and the choices in, the
// picture and the frames it left empty out; opens no file, prints nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "slp/slp_layout.h"

namespace pixform {

// The largest sheet, after scaling: 16384 pixels a side, which also keeps
// its pixels within 1 GiB.
constexpr int64_t MAX_SHEET_SIDE = 16384;
constexpr int64_t MAX_SHEET_BYTES = int64_t(1) << 30;
static_assert(MAX_SHEET_SIDE * MAX_SHEET_SIDE * 4 <= MAX_SHEET_BYTES, "the side limit keeps the byte limit");

constexpr int32_t MAX_SHEET_SCALE = 8;
constexpr uint8_t CROSS_RGB[3] = {255, 0, 255};  // the hot-spot mark: no palette colour

struct SheetChoices {
    int player = 1;           // 0 to 8, for the player-colour pixels
    int32_t columns = 0;      // 0: the smallest n with n x n at least the frame count
    int32_t first_frame = 1;  // the frames drawn, clipped to the file's
    int32_t last_frame = 32767;
    bool hotspot = false;     // mark each frame's hot-spot with a cross
    bool background = false;  // false: transparent
    uint8_t background_rgb[3] = {0, 0, 0};
    int32_t scale = 1;                      // 1 to MAX_SHEET_SCALE
    int64_t largest_side = MAX_SHEET_SIDE;  // a larger sheet is refused (fuzzing keeps it small)
};

// A frame whose cell stays empty, and why: one that /X would not extract.
struct EmptyFrame {
    int32_t frame;
    std::string why;
};

struct Sheet {
    std::string refusal;  // why no sheet was made; empty when one was
    int32_t frames = 0;   // the frames chosen, one cell each
    int32_t columns = 0;
    int32_t rows = 0;
    int64_t cell_width = 0;  // before scaling
    int64_t cell_height = 0;
    int32_t width = 0;  // the picture, after scaling
    int32_t height = 0;
    std::vector<EmptyFrame> empty;  // in frame order
    Bytes rgba;                     // width x height pixels of red, green, blue, alpha; top row first
};

// The sheet of the chosen frames. Frames lie in frame order, row by row, in
// cells of one size: the union of the drawn frames' rectangles placed around
// their hot-spots, so every hot-spot is at the same point of its cell. A
// one-pixel gap of background lies between cells, none around the edge.
Sheet draw_sheet(const SlpFile& file, const SheetChoices& choices);

}  // namespace pixform
