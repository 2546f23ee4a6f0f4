// pixfix's main sequence: the command line, the palette, then every file
// read and mapped, every frame's mask worked out, every target written, the
// report lines and the exit status. The one place that catches a failure:
// it ends that file only.
#pragma once

#include <string>
#include <vector>

namespace pixform::pixfix {

// Exit statuses.
constexpr int ALL_DONE = 0;      // every file written or already fine
constexpr int SOME_REFUSED = 1;  // a file was refused; the others were still done
constexpr int WRONG_COMMAND_LINE = 2;

// Runs the program on its arguments (the program's name not among them).
int run_pixfix(const std::vector<std::string>& arguments);

}  // namespace pixform::pixfix
