// pixsheet's main sequence: the command line, then each SLP file in turn
// through read, draw, PNG and write, one report line for each, and the exit
// status. The one place that catches a failure: it ends that file only.
#pragma once

#include <string>
#include <vector>

namespace pixform::pixsheet {

// Exit statuses.
constexpr int ALL_WRITTEN = 0;  // every sheet written
constexpr int SOME_FAILED = 1;  // a file failed; the others were still done
constexpr int WRONG_COMMAND_LINE = 2;

// Runs the program on its arguments (the program's name not among them).
int run_pixsheet(const std::vector<std::string>& arguments);

}  // namespace pixform::pixsheet
