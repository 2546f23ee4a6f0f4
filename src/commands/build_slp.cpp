// /B: the three phases in order.
#include "commands/build_slp.h"

#include "commands/build_bodies.h"
#include "commands/build_inputs.h"
#include "commands/build_table.h"

namespace pixform {

void build_slp(ArgumentList& arguments, const Settings& settings)
{
    // Bitmaps are held open from their check to their frame while the
    // limit of open files allows.
    host::raise_open_file_limit();
    ImageList images;
    BuildOutput out = collect_inputs(arguments, settings, images);
    read_centres(images);
    write_frame_table(out, images);
    write_frame_bodies(out, images, settings);
}

}  // namespace pixform
