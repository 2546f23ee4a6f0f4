// The list command, /L: a table of every frame's size and centre on the
// console. Writes no file.
#pragma once

#include "front/settings.h"

namespace pixform {

void list_frames(ArgumentList& arguments, const Settings& settings);

}  // namespace pixform
