// The program's main sequence: settings, the command line, the help screen
// or the switch pass, dispatch of the one command, and the error trap. Every
// run, a failed one included, ends here with exit status 0.
#pragma once

#include <string>

#include "front/settings.h"

namespace pixform {

// Runs the program on a command tail and returns its exit status (always 0).
int run_program(const std::string& tail);

void print_help_screen();
void dispatch_command(ArgumentList& arguments, const Settings& settings);

}  // namespace pixform
