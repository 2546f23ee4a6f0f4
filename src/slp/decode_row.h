// Turns one row's draw commands into a pixel row and a mask row. Reads the
// SLP file's bytes by offset; opens no file, prints nothing, keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "slp/slp_layout.h"

namespace pixform {

constexpr uint8_t MASK_TRANSPARENT = 0;
constexpr uint8_t MASK_OPAQUE = 255;
constexpr uint8_t MASK_SHADOW = 120;
constexpr uint8_t MASK_PLAYER_BASE = 16;

// Longest row the decoder produces; a longer one fails the run, so the work
// per row stays bounded whatever a damaged file describes.
constexpr size_t MAX_ROW_BYTES = 32767;

// Most bytes a row's commands may take, its EndOfRow included. A command
// takes at most three bytes for each pixel it makes, so every row of up to
// MAX_ROW_BYTES fits with room to spare; only commands that make nothing
// could go on further, and every row of a frame would read them again up to
// the end of the file. A row whose commands go on past this fails the run,
// so the work per row stays bounded whatever the file's size.
constexpr int64_t MAX_ROW_COMMAND_BYTES = int64_t(4) * (MAX_ROW_BYTES + 1);

// Decodes one row into `pixels` and `mask`, each with room for MAX_ROW_BYTES,
// and returns the row's length in bytes. Bytes of the room past that length
// may have been written too and hold nothing of the row. Where `stop` is
// given, it is set to the offset where the commands ended: their EndOfRow,
// or at or past the end of the file's bytes when the row ran into it (0 for
// a row that reads no commands). A row that stops short of the end reads no
// byte at or past it, so it comes out the same from any longer prefix of the
// file.
size_t decode_row(const SlpFile& file, int32_t command_offset, OutlineEntry outline, int32_t width,
                  int player, uint8_t* pixels, uint8_t* mask, int64_t* stop = nullptr);

// A row decoded in two steps, for decode_row_beside and finish_row: the
// row, and how far its decoding has got.
struct PendingRow {
    int32_t command_offset = 0;
    OutlineEntry outline;
    int32_t width = 0;
    uint8_t* pixels = nullptr;  // room for MAX_ROW_BYTES each
    uint8_t* mask = nullptr;
    bool begun = false;  // its padding on the left made, its commands up to `at`
    int64_t at = 0;
    size_t made = 0;
};

// Decodes one row as decode_row does, and meanwhile takes `second` as far
// as the two go side by side: two rows' commands in turn keep the core
// busier than one row's. Nothing of `second` fails here, and only its room
// is written; finish_row, given the same bytes and player, decodes the rest
// of it and gives what decode_row gives it.
size_t decode_row_beside(const SlpFile& file, int32_t command_offset, OutlineEntry outline, int32_t width,
                         int player, uint8_t* pixels, uint8_t* mask, int64_t* stop, PendingRow& second);
size_t finish_row(const SlpFile& file, int player, PendingRow& row, int64_t* stop = nullptr);

// How the commands are taken: one at a time on any machine, or with SSE2
// (every x86-64 has it), which makes each command of up to 64 bytes with the
// same few stores whatever its kind. Both give the same rows and fail on the
// same rows. decode_row uses the fastest the build has; the form below picks
// one, so that tests and benchmarks can hold the two against each other.
enum class DecodeLoop { PORTABLE, SSE2 };
bool decode_loop_available(DecodeLoop loop);
size_t decode_row_with(DecodeLoop loop, const SlpFile& file, int32_t command_offset, OutlineEntry outline,
                       int32_t width, int player, uint8_t* pixels, uint8_t* mask, int64_t* stop = nullptr);

}  // namespace pixform
