// The last phase of /B: every image's rows, read from the end of its image
// bitmap and mask bitmap, are encoded and written as the frame's data block;
// the frame record gets the block's two table offsets.
#pragma once

#include "commands/build_inputs.h"

namespace pixform {

// "ART\G001.BMP" has the mask bitmap "ART\S001.BMP".
std::string mask_file_name(const std::string& image_name);

void write_frame_bodies(BuildOutput& out, ImageList& images, const Settings& settings);

}  // namespace pixform
