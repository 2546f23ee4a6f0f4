// Centre files and the frame table.
#include "commands/build_table.h"

#include <utility>

#include "commands/pending_write.h"
#include "host/failure.h"
#include "slp/slp_layout.h"
#include "text/numbers.h"
#include "text/print_items.h"
#include "text/read_items.h"

namespace pixform {

namespace {

// Gives each image its centre and lays out the front of the SLP file. read_centres stores two
// numbers per image in the list, from the text file that centre_file_name derives;
// write_frame_table copies them with the sizes into records in list order, so it must run after.
// The bytes go to out.file and stay in out.table.
const char* const INSUFFICIENT_VARIABLES = "Insufficient variables in file ";

}  // namespace

std::string centre_file_name(const std::string& image_name)
{
    const std::pair<std::string, std::string> parts = split_folder(image_name);
    std::string file = "C" + (parts.second.empty() ? std::string() : parts.second.substr(1));
    // Swapping the first character keeps the length, so G.BMP gives C.TXT, while a three-character
    // name fails before the subtraction below can wrap.
    if (file.size() < 4) fail("no centre file name");
    return parts.first + file.substr(0, file.size() - 4) + ".TXT";
}

void read_centres(ImageList& images)
{
    for (ImageEntry& image : images) {
        const std::string name = centre_file_name(image.name);
        Bytes text;
        if (!host::read_file_if_found(name, text)) refuse_not_found(name);
        TextReader reader = text_reader(text);
        image.center_x = input_number_item(reader);
        // Tested between the two reads, so a file holding only the first number ends the run with
        // this message.
        if (at_end_of_file(reader)) {
            print_text(console(), INSUFFICIENT_VARIABLES + name, end_line);
            end_program();
        }
        image.center_y = input_number_item(reader);
    }
}

void write_frame_table(BuildOutput& out, const ImageList& images)
{
    PendingWrite table(out.file, 0);
    Bytes& b = table.bytes;
    b.reserve(size_t(SLP_HEADER_SIZE + FRAME_RECORD_SIZE * int64_t(images.size())));
    b.insert(b.end(), SLP_VERSION, SLP_VERSION + 4);   // +0 version
    append_i32le(b, int32_t(images.size()));           // +4 frame_count
    b.insert(b.end(), SLP_COMMENT, SLP_COMMENT + 18);  // +8 comment
    b.insert(b.end(), 6, 0);                           //    and its six 0 bytes
    for (const ImageEntry& image : images) {
        // Header and records take 32 bytes each, so the second image's record begins at byte 64.
        b.insert(b.end(), 16, 0);  // +0 command table, +4 outline table, +8 palette, +12 properties
        append_i32le(b, round_to_int32(image.width));     // +16 width
        append_i32le(b, round_to_int32(image.height));    // +20 height
        append_i32le(b, round_to_int32(image.center_x));  // +24 center_x
        append_i32le(b, round_to_int32(image.center_y));  // +28 center_y
    }
    table.write();
    // b refers to table.bytes, so the move must follow the write.
    out.table = std::move(b);
}

}  // namespace pixform
