// /L: the header, the rule line and one row per frame record.
#include "commands/list_frames.h"

#include <cstring>
#include <memory>

#include "commands/extract.h"
#include "host/failure.h"
#include "host/host.h"
#include "slp/slp_layout.h"
#include "text/print_items.h"

namespace pixform {

void list_frames(ArgumentList& arguments, const Settings& settings)
{
    if (settings.silent) end_program();  // the table is all this command makes
    // Only the header and the frame records are read: the header first, for
    // the number of frames, then exactly the records, into memory that
    // nothing clears first. Bytes past what was read lie past the end of the
    // file, and read as 0.
    int64_t length = 0;
    host::File slp = find_slp_file(arguments, settings, length);
    uint8_t header[SLP_HEADER_SIZE];
    const size_t header_got = host::read_at(slp, 0, header, sizeof header);
    const int32_t frame_count = read_frame_count(SlpFile{header, int64_t(header_got)});
    const int32_t last = frames_to_visit(frame_count);
    const size_t table_end =
        size_t(SLP_HEADER_SIZE) + size_t(FRAME_RECORD_SIZE) * size_t(last > 0 ? last : 0);
    std::unique_ptr<uint8_t[]> table(new uint8_t[table_end]);
    std::memcpy(table.get(), header, header_got);
    size_t got = header_got;
    if (got == sizeof header && table_end > got)
        got += host::read_at(slp, int64_t(got), table.get() + got, table_end - got);
    const SlpFile file{table.get(), int64_t(got)};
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
