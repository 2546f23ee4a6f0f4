// pixsheet's command line: long options in the way of today's tools (in any
// place, "--" ends them, "--scale 2" or "--scale=2") and the SLP files.
// Pure: the arguments in, the choices out; prints nothing.
#pragma once

#include <string>
#include <vector>

#include "commands/draw_sheet.h"

namespace pixform::pixsheet {

struct Options {
    SheetChoices sheet;
    std::string output;  // empty: NAME.PNG beside each SLP file
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
    std::string error;  // what is wrong with the command line, empty when nothing
};

// The arguments from the first one after the program's name.
Options parse_options(const std::vector<std::string>& arguments);

}  // namespace pixform::pixsheet
