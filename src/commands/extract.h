// The extract commands: /X exports every frame of an SLP file, /Ex one
// frame. Also the opening of the SLP file named in slot 2, which the list
// command shares.
#pragma once

#include <cstdint>
#include <string>

#include "front/settings.h"
#include "host/host.h"

namespace pixform {

// Completes slot 2 with ".SLP" where it lacks it and opens that file for
// reading, looked up once; `length` is its length, above 0. A missing or
// empty file prints "File not found!" (unless silent) and ends the program.
host::File find_slp_file(ArgumentList& arguments, const Settings& settings, int64_t& length);

// find_slp_file, then the whole file's bytes, read once.
host::FileImage open_slp_file(ArgumentList& arguments, const Settings& settings);

// The name after its last "\", "/" or ":".
std::string short_name(const std::string& name);

// Frames /X and /L visit: 1 up to the count, but never past the largest
// frame number.
int32_t frames_to_visit(int32_t frame_count);

void extract_all(ArgumentList& arguments, const Settings& settings);
void extract_one(int16_t frame, ArgumentList& arguments, const Settings& settings);

}  // namespace pixform
