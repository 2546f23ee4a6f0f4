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
    // The bands of the held frames are made from here on, while the centres
    // are read and the table is written. Declared after the images, whose
    // files its threads read.
    BandEncoder bands(images, band_threads());
    read_centres(images);
    write_frame_table(out, images);
    write_frame_bodies(out, images, bands, settings);
}

}  // namespace pixform
