// The last phase of /B: every image's rows, read from the end of its image
// bitmap and mask bitmap, are encoded and written as the frame's data block;
// the frame record gets the block's two table offsets.
#pragma once

#include "commands/band_encoder.h"
#include "commands/build_inputs.h"

namespace pixform {

// "ART\G001.BMP" has the mask bitmap "ART\S001.BMP".
std::string mask_file_name(const std::string& image_name);

// Whether a frame of this stored size can be made before the output file is
// written: its making cannot fail (no gap of 4096 fits in its rows).
bool can_make_early(int32_t width, int32_t stored_height);

// Makes the frame's block whole into `image.block`, as if it began at offset
// 0, from its bitmaps' bytes, and counts the mask's pixels of no class.
// `scratch` is room kept from frame to frame.
void make_block_early(ImageEntry& image, const Bytes& pixels, const Bytes& mask, Bytes& scratch);

// The frames of `bands` are taken from it in order; the rest are made here.
void write_frame_bodies(BuildOutput& out, ImageList& images, BandEncoder& bands, const Settings& settings);

}  // namespace pixform
