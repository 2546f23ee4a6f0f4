// The first phase of /B: the output file and the list of input bitmaps,
// from plain names, "@" list files and wildcard patterns.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "front/settings.h"
#include "host/host.h"

namespace pixform {

// Largest frame number that /E can address.
constexpr size_t MAX_IMAGES = 32767;

struct ImageEntry {
    std::string name;  // as the bitmap was opened
    float width = 0;
    float height = 0;            // the magnitude of the bitmap's height
    bool top_down = false;       // the bitmap's height was negative: top row stored first
    bool mask_top_down = false;  // the same for its mask, which may be stored the other way
    float center_x = 0;
    float center_y = 0;
    // The image bitmap and its mask as the check opened them, held for the
    // frame's body; not open where the host held none (then read by name).
    host::File image_file;
    host::File mask_file;
    int64_t image_length = 0;  // each held file's length when it was opened
    int64_t mask_length = 0;
    // A frame past the limit of open files whose block was made while its
    // bitmaps were checked: the block as if it began at offset 0, and the
    // mask's pixels of no class.
    bool made = false;
    Bytes block;
    int64_t unclassed = 0;
};

using ImageList = std::vector<ImageEntry>;

struct BuildOutput {
    std::string name;  // completed: extension, out_dir in front
    host::File file;   // open for writing, length 0
    Bytes table;       // the header and frame table, once written
};

// (folder part up to the last "\", "/" or ":", file part).
std::pair<std::string, std::string> split_folder(const std::string& path);

// Width and height at offsets 18 and 22; 0 where the file has no such bytes.
std::pair<int32_t, int32_t> bitmap_size(const Bytes& head);
std::pair<int32_t, int32_t> probe_bitmap_size(const std::string& path);

// A file that is missing or has length 0 is not found.
bool file_found(const std::string& path);

// Prints "<name> not found!" (whatever `silent` says) and ends the program.
[[noreturn]] void refuse_not_found(const std::string& name);

BuildOutput collect_inputs(ArgumentList& arguments, const Settings& settings, ImageList& images);

}  // namespace pixform
