// /X and /Ex: open the SLP file, print the progress line, export frames.
#include "commands/extract.h"

#include "commands/export_frame.h"
#include "host/failure.h"
#include "host/host.h"
#include "slp/slp_layout.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const FILE_NOT_FOUND = "File not found!";
const char* const FINISHED = "Finished Processing";

}  // namespace

host::File find_slp_file(ArgumentList& arguments, const Settings& settings, int64_t& length)
{
    // A reference, so the ending added below stays in slot 2; callers that take the shown name
    // from the slot must do so after this call.
    std::string& name = arguments.slot[2];
    // A name under four characters is compared whole, since size() - 4 would wrap around.
    // "gts.slp" is left as typed, "gts" becomes "gts.SLP" and "gts.bmp" becomes "gts.bmp.SLP".
    std::string ending = name.size() < 4 ? name : name.substr(name.size() - 4);
    if (host::ascii_upper(ending) != ".SLP") name += ".SLP";
    host::Probe probe;
    host::File file = host::open_found(name, probe);
    // Tested before the missing-file case, and regardless of the silent setting.
    if (probe.presence == host::Presence::NO_FOLDER) fail("folder not found");
    if (probe.presence == host::Presence::MISSING || probe.length == 0) {
        if (!settings.silent) print_text(console(), FILE_NOT_FOUND, end_line);
        end_program();
    }
    length = probe.length;
    return file;
}

host::FileImage open_slp_file(ArgumentList& arguments, const Settings& settings)
{
    int64_t length = 0;
    host::File file = find_slp_file(arguments, settings, length);
    return host::read_file_image(file, length);
}

std::string short_name(const std::string& name)
{
    // "art\GTS.SLP" gives "GTS.SLP"; a name that ends in a separator gives an empty string.
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

int32_t frames_to_visit(int32_t frame_count)
{
    // A count of 40000 gives 32767. Zero or a negative count passes through, and a loop from 1
    // then visits nothing.
    return frame_count > MAX_FRAME_NUMBER ? MAX_FRAME_NUMBER : frame_count;
}

void extract_all(ArgumentList& arguments, const Settings& settings)
{
    // The file is read as far as the header and the frame records here; the
    // export reads on as its frames need more.
    int64_t length = 0;
    host::File slp = find_slp_file(arguments, settings, length);
    // Room for the whole file, filled part by part through `source`. File and image are declared
    // before `source` so that they outlive it.
    host::FileImage image = host::file_image_room(length);
    SlpSource source(slp, image);
    // Needed before the count is read: source.bytes() ends where reading has got to, and nothing
    // has been read yet.
    source.read_up_to(SLP_HEADER_SIZE);
    const std::string shown = short_name(arguments.slot[2]);
    const int32_t frame_count = read_frame_count(source.bytes());
    if (!settings.silent) {
        print_text(console(), "Processing", join);
        // The count as stored in the file, even where the export stops at the cap.
        print_number(console(), frame_count, join);
        print_text(console(), "images from ", join);
        print_text(console(), shown, end_line);
    }
    const int32_t last = frames_to_visit(frame_count);
    export_frames(source, 1, last, shown, settings);
    if (!settings.silent) print_text(console(), FINISHED, end_line);
}

void extract_one(int16_t frame, ArgumentList& arguments, const Settings& settings)
{
    const host::FileImage bytes = open_slp_file(arguments, settings);
    // Only a view of `bytes`, which must stay alive until the export returns.
    SlpSource source(SlpFile{bytes.data(), int64_t(bytes.size())});
    const std::string shown = short_name(arguments.slot[2]);
    const int32_t frame_count = read_frame_count(source.bytes());
    if (!settings.silent) {
        print_text(console(), "Processing image", join);
        print_number(console(), frame, join);
        print_text(console(), "of ", join);
        print_number(console(), frame_count, join);
        print_text(console(), "from ", join);
        print_text(console(), shown, end_line);
    }
    // First and last are equal, so one frame is visited. Its number is not compared with the count
    // here; export_frames answers for a number without a frame.
    export_frames(source, frame, frame, shown, settings);
    if (!settings.silent) print_text(console(), FINISHED, end_line);
}

}  // namespace pixform
