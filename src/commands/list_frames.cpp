// /L: the header, the rule line and one row per frame record.
#include "commands/list_frames.h"

#include "commands/extract.h"
#include "host/failure.h"
#include "host/host.h"
#include "slp/slp_layout.h"
#include "text/print_items.h"

namespace pixform {

namespace {

constexpr size_t FIRST_READ = size_t(1) << 14;  // the header and 511 frame records

}  // namespace

void list_frames(ArgumentList& arguments, const Settings& settings)
{
    if (settings.silent) end_program();  // the table is all this command makes
    // Only the header and the frame records are read: one read for files of
    // up to 511 frames, a second one for the rest of a longer table. Bytes
    // past what was read lie past the table or past the end of the file, and
    // read as 0 either way.
    int64_t length = 0;
    host::File slp = find_slp_file(arguments, settings, length);
    Bytes bytes(FIRST_READ);
    bytes.resize(host::read_at(slp, 0, bytes.data(), bytes.size()));
    const int32_t frame_count = read_frame_count(slp_file(bytes));
    const int32_t last = frames_to_visit(frame_count);
    const size_t table_end = size_t(FRAME_RECORD_SIZE) * size_t(last > 0 ? last + 1 : 1);
    if (bytes.size() == FIRST_READ && table_end > FIRST_READ) {
        bytes.resize(table_end);
        bytes.resize(host::read_at(slp, 0, bytes.data(), bytes.size()));
    }
    const SlpFile file = slp_file(bytes);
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
    for (int32_t i = 1; i <= last; ++i) {
        const FrameRecord record = read_frame_record(file, i);
        const int64_t row[] = {i, record.width, record.height, record.center_x, record.center_y};
        print_numbers(out, row, 5, zone, end_line);
    }
}

}  // namespace pixform
