// The /B command: builds an SLP file from image bitmaps, their mask bitmaps
// and their centre files, in three phases (inputs, frame table, bodies).
#pragma once

#include "front/settings.h"

namespace pixform {

void build_slp(ArgumentList& arguments, const Settings& settings);

}  // namespace pixform
