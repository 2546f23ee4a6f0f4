// Turns one pixel row and its mask row into the row's outline entry and its
// draw commands: Fill, ShadowRun and PlayerFill runs with skips between.
// Works on byte spans; opens no file, prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "slp/slp_layout.h"

namespace pixform {

// The paddings around the row's visible span (mask bytes other than 0), or
// EMPTY_ROW in both when no position of the row is visible.
OutlineEntry scan_outline(const uint8_t* mask, int32_t width);

// Appends the row's command bytes, EndOfRow last, to `out`. An EMPTY_ROW
// appends nothing. A transparent gap of 4096 pixels or more fails the run
// and leaves `out` as it was.
void encode_row(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline, Bytes& out);

// The same into memory of the caller's: writes at `out`, which must have
// encoded_row_room() bytes of room, and returns the end of the row's
// commands. Bytes of the room past that end may have been written too. Adds
// to `unclassed` the row's mask bytes of no class (1 to 15, 26 to 119, 121
// to 254), which are encoded as transparent.
size_t encoded_row_room(int32_t width, OutlineEntry outline);
uint8_t* encode_row_at(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline,
                       uint8_t* out, int64_t& unclassed);

// How run ends are found: one byte at a time on any machine, or sixteen at a
// time with SSE2 (every x86-64 has it), which also makes the commands of the
// runs that end among the sixteen at once. Both give the same bytes; the calls
// above use the fastest the build has. The forms below pick one, so that
// tests and benchmarks can hold the two against each other.
enum class RunSearch { PORTABLE, SSE2 };
bool run_search_available(RunSearch search);
OutlineEntry scan_outline_with(RunSearch search, const uint8_t* mask, int32_t width);
uint8_t* encode_row_with(RunSearch search, const uint8_t* pixels, const uint8_t* mask, int32_t width,
                         OutlineEntry outline, uint8_t* out, int64_t& unclassed);

}  // namespace pixform
