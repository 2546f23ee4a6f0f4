// The name of the sheet that pixsheet writes for an SLP file. Pure; the
// caller says where the name's last part starts (the host knows the folder
// separators).
#pragma once

#include <cstddef>
#include <string>

namespace pixform::pixsheet {

// The name with the extension .PNG in place of its own (units.slp gives
// units.PNG), ".PNG" added to a name without one. A name whose extension is
// already "png" in any case gets ".PNG" added, so the sheet never replaces
// the file it is made from, on a file system without case either.
std::string sheet_name(const std::string& path, size_t name_start);

}  // namespace pixform::pixsheet
