// Turns one pixel row and its mask row into the row's outline entry and its
// draw commands: Fill, ShadowRun and PlayerFill runs with skips between.
// Works on byte spans; opens no file, prints nothing.
#pragma once

#include <cstdint>

#include "host/bytes.h"
#include "slp/slp_layout.h"

namespace pixform {

// The paddings around the row's visible span (mask bytes other than 0), or
// EMPTY_ROW in both when no position of the row is visible.
OutlineEntry scan_outline(const uint8_t* mask, int32_t width);

// Appends the row's command bytes, EndOfRow last, to `out`. An EMPTY_ROW
// appends nothing. A transparent gap of 4096 pixels or more fails the run.
void encode_row(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline, Bytes& out);

}  // namespace pixform
