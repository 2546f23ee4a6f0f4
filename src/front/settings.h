// The run's records: the command line's arguments and the settings that the
// switches give. The front end fills them before dispatch; the commands read
// them and never change the settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pixform {

constexpr int MAX_ARGUMENTS = 100;

// Slots 1 to 100 hold the arguments; slot 0 is never used and slot 101 is
// always empty, so the close-up can always copy the slot behind the last.
struct ArgumentList {
    std::array<std::string, MAX_ARGUMENTS + 2> slot;
};

struct Settings {
    int silent = 0;
    int16_t player = 1;
    int no_control_files = 0;
    std::string out_dir;  // empty, or a folder that ends in "\" or "/"
};

}  // namespace pixform
