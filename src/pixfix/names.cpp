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

std::string mask_name(const std::string& path, size_t name_start)
{
    if (name_start >= path.size() || (path[name_start] != 'G' && path[name_start] != 'g')) return "";
    std::string name = output_name(path, name_start);  // ends in ".BMP" or ".bmp" in some case
    name[name_start] = 'S';
    return name.substr(0, name.size() - 4) + ".BMP";
}

}  // namespace pixform::pixfix
