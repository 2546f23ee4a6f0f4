// What pixfix makes of a file's name: whether it names a mask, and the name
// of the frame bitmap it writes. Pure; the caller says where the name's last
// part starts (the host knows the folder separators).
#pragma once

#include <cstddef>
#include <string>

namespace pixform::pixfix {

// A last part that begins with S or s names a mask, as /B names masks.
bool names_a_mask(const std::string& path, size_t name_start);

// The name with the extension .BMP: a name whose extension is already
// "bmp" in any case stays as it is (the file is put right in place); any
// other extension is replaced, and a name without one gets ".BMP".
std::string output_name(const std::string& path, size_t name_start);

// The mask of an image whose last part begins with G or g, as /B names
// frames: S, then the rest of that part without its extension, then .BMP,
// in the same folder. Empty for any other name: it names no frame.
std::string mask_name(const std::string& path, size_t name_start);

}  // namespace pixform::pixfix
