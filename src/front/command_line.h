// The command line: reading the tail into upper case, and splitting it at
// blanks into the numbered arguments. No quoting, no escapes.
#pragma once

#include <cstdint>
#include <string>

#include "front/settings.h"

namespace pixform {

// The tail up to its first CR or NUL, leading spaces skipped, a to z made
// upper case.
std::string read_command_line(const std::string& tail);

// Fills slots 1 to count and returns count; 0 for an empty line and -1 for
// more arguments than `maximum`, writing no slot in both cases.
int16_t tokenize_command_line(const std::string& line, int maximum, ArgumentList& arguments);

}  // namespace pixform
