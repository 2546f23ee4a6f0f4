// Mask names and output names, from the name's text alone: no file is
// looked at.
#include "pixfix/names.h"

#include "host/host.h"

namespace pixform::pixfix {

bool names_a_mask(const std::string& path, size_t name_start)
{
    return name_start < path.size() && (path[name_start] == 'S' || path[name_start] == 's');
}

std::string output_name(const std::string& path, size_t name_start)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name_start) return path + ".BMP";  // ".hidden" has no extension
    if (host::ascii_upper(path.substr(dot + 1)) == "BMP") return path;
    return path.substr(0, dot) + ".BMP";
}

}  // namespace pixform::pixfix
