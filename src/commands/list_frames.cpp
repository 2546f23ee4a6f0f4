// /L: the header, the rule line and one row per frame record.
#include "commands/list_frames.h"

#include "commands/extract.h"
#include "host/failure.h"
#include "slp/slp_layout.h"
#include "text/print_items.h"

namespace pixform {

void list_frames(ArgumentList& arguments, const Settings& settings)
{
    if (settings.silent) end_program();  // the table is all this command makes
    const Bytes bytes = open_slp_file(arguments, settings);
    const SlpFile file = slp_file(bytes);
    const int32_t frame_count = read_frame_count(file);
    Channel& out = console();
    print_text(out, "Img #", zone);
    print_text(out, "X Size", zone);
    print_text(out, "Y Size", zone);
    print_text(out, "X Center", zone);
    print_text(out, "YCenter", end_line);
    print_text(out, "-----", zone);
    print_text(out, "------", zone);
    print_text(out, "------", zone);
    print_text(out, "--------", zone);
    print_text(out, "-------", end_line);
    const int32_t last = frames_to_visit(frame_count);
    for (int32_t i = 1; i <= last; ++i) {
        const FrameRecord record = read_frame_record(file, i);
        print_number(out, i, zone);
        print_number(out, record.width, zone);
        print_number(out, record.height, zone);
        print_number(out, record.center_x, zone);
        print_number(out, record.center_y, end_line);
    }
}

}  // namespace pixform
