// Exports one frame of an open SLP file as its image bitmap (G), mask bitmap
// (S) and centre file (C), or rejects it with "No Image number". Reads the
// SLP bytes it is given; never opens or closes the SLP file.
#pragma once

#include <cstdint>
#include <string>

#include "front/settings.h"
#include "slp/slp_layout.h"

namespace pixform {

constexpr int32_t CENTER_FLOOR = -2100000000;  // a centre at or below it marks no frame
constexpr int32_t MAX_FRAME_NUMBER = 32767;    // the frames /X reaches: numbers are signed 16-bit
constexpr int32_t MAX_FRAME_SIDE = 32767;      // widths and heights that rows and paddings can carry

// "GTS.SL01.BMP" and friends: characters 4 to 8 of the short name, then the
// frame number in hexadecimal, at least two digits.
std::string frame_stem(const std::string& short_name, int16_t frame);

// Exports frames `first` to `last` in order (none when first > last): for
// each, its three files, or "No Image number". A failure ends the export with
// the frames before it complete and nothing of the frames after it.
void export_frames(const SlpFile& file, int32_t first, int32_t last, const std::string& short_name,
                   const Settings& settings);

}  // namespace pixform
