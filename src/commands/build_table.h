// The second phase of /B: every image's centre file is read, then the SLP
// header and the frame table are written with both offsets left at 0.
#pragma once

#include "commands/build_inputs.h"

namespace pixform {

// "ART\G001.BMP" has the centre file "ART\C001.TXT"; fails when the file part
// is too short to take the ".TXT".
std::string centre_file_name(const std::string& image_name);

void read_centres(ImageList& images);
void write_frame_table(BuildOutput& out, const ImageList& images);

}  // namespace pixform
