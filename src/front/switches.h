// The switch pass (/O, /S, /P, /N) over the arguments, and the close-up that
// removes the emptied slots.
#pragma once

#include <cstdint>

#include "front/settings.h"

namespace pixform {

// Reads the switches into `settings` and empties their slots. A player number
// outside 0 to 8 prints its message (unless silent) and ends the program.
void apply_switches(ArgumentList& arguments, int16_t argument_count, Settings& settings);

// Moves the non-empty arguments down into slots 1, 2, ... in their order.
void close_up_arguments(ArgumentList& arguments, int16_t argument_count);

}  // namespace pixform
