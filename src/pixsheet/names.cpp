// Sheet names, from the name's text alone: no file is looked at.
#include "pixsheet/names.h"

#include "host/host.h"

namespace pixform::pixsheet {

std::string sheet_name(const std::string& path, size_t name_start)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name_start) return path + ".PNG";  // ".hidden" has no extension
    if (host::ascii_upper(path.substr(dot + 1)) == "PNG") return path + ".PNG";
    return path.substr(0, dot) + ".PNG";
}

}  // namespace pixform::pixsheet
