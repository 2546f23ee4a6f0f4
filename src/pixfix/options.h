// pixfix's command line: long options in the way of today's tools (in any
// place, "--" ends them, "--palette FILE" or "--palette=FILE") and the
// files. Pure: the arguments in, the choices out; prints nothing.
#pragma once

#include <string>
#include <vector>

namespace pixform::pixfix {

// How a file's pixels are read: by the first letter of its name (S is a
// mask, as /B names masks), or every file alike.
enum class KindChoice { BY_NAME, IMAGE, MASK };

struct Options {
    KindChoice kind = KindChoice::BY_NAME;
    std::string palette_file;  // empty: the game's palette
    bool dry_run = false;
    bool grow_mask = false;  // pixels painted where the mask hides them made opaque there
    bool quiet = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
    std::string error;  // what is wrong with the command line, empty when nothing
};

// The arguments from the first one after the program's name.
Options parse_options(const std::vector<std::string>& arguments);

}  // namespace pixform::pixfix
