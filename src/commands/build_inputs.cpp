// Input collection for /B, wildcard patterns listed in-process (no command
// interpreter, no listing file). Each image and its mask are checked before
// the output file gets a byte: a bitmap the row reader would garble, a mask
// of another size, a file shorter than its rows, a listing that holds one
// name twice in two cases; a foreign palette is named.
#include "commands/build_inputs.h"

#include <algorithm>
#include <set>
#include <utility>

#include "bmp/bmp_header_check.h"
#include "bmp/bmp_template.h"
#include "commands/band_encoder.h"
#include "commands/build_bodies.h"
#include "host/failure.h"
#include "text/print_items.h"
#include "text/read_items.h"

namespace pixform {

namespace {

const char* const ALREADY_EXISTS = " already exists!";
const char* const NOT_FOUND = " not found!";
const char* const TOO_MANY_IMAGES = "Too many images";
const char* const NOT_8_BIT = " is not an uncompressed 8-bit bitmap!";
const char* const OWN_PALETTE = ": palette is not the game's; pixels keep their colour numbers";
const char* const NOT_THE_SIZE_OF = " is not the size of ";
const char* const SHORTER_THAN_ROWS = " is shorter than its rows!";
const char* const DIFFER_ONLY_IN_CASE = " differ only in case!";

constexpr int64_t MAX_FRAME_SIDE = 32767;  // positions are signed 16-bit in the SLP file

// What the collecting phase carries from input to input.
struct Collecting {
    ImageList& images;
    const Settings& settings;
    std::set<std::string> palettes_named;  // files whose palette notice is printed
    bool holding = true;                   // false once a file found was not held: the limit is reached
    // Frames past the limit whose blocks are made on the threads of `early`.
    EarlyBlocks& early;
};

// A bitmap past the limit of open files stays open from its check until its
// frame's block is made, during the check, when the file is at most this
// long; a longer one is read again by name for its frame.
constexpr int64_t MADE_EARLY_MOST = int64_t(1) << 25;

std::string with_extension(const std::string& name, const char* extension)
{
    std::string ending = name.size() < 4 ? name : name.substr(name.size() - 4);
    return host::ascii_upper(ending) == extension ? name : name + extension;
}

// The first bytes of a bitmap of that length, as far as its header and
// colour table reach (all of them for a shorter file).
Bytes bitmap_head(host::File& file, int64_t length)
{
    Bytes head(size_t(std::min<int64_t>(length, int64_t(BMP_CHECK_PREFIX))));
    head.resize(host::read_at(file, 0, head.data(), head.size()));
    const int64_t end = colour_table_end(head.data(), head.size());
    if (end > int64_t(head.size()) && head.size() == BMP_CHECK_PREFIX) {
        head.resize(size_t(std::min(end, length)));
        head.resize(host::read_at(file, 0, head.data(), head.size()));
    }
    return head;
}

// A bitmap as the check sees it: its first bytes, its length and its size.
struct Checked {
    Bytes head;
    // The file opened for the check, kept open for the frame's block to be
    // made early (not held: past the limit).
    host::File kept;
    int64_t length = 0;  // 0 for a file that is missing or empty
    int32_t width = 0;
    int32_t height = 0;  // as stored: negative for rows stored top first
};

// Reads what the check needs from the file held open for its frame, while
// the host holds files (once a file that is there is not held, no later one
// is tried: the limit of open files is reached); otherwise from the file
// opened for this once: then kept open where its frame's block can be made
// early, or else read again by name for its frame.
Checked read_checked(Collecting& c, const std::string& name, host::File& held, int64_t& held_length)
{
    Checked checked;
    const bool tried = c.holding;
    if (tried) {
        held = host::open_to_hold(name, held_length);
        c.holding = held.is_open();
    }
    if (held.is_open()) {
        checked.length = held_length;
        checked.head = bitmap_head(held, held_length);
    } else {
        host::Probe probe;
        host::File file = host::open_found(name, probe);
        if (file.is_open()) {
            checked.length = probe.length;
            checked.head = bitmap_head(file, probe.length);
            const std::pair<int32_t, int32_t> size = bitmap_size(checked.head);
            if (probe.length <= MADE_EARLY_MOST && can_make_early(size.first, size.second))
                checked.kept = std::move(file);
        }
        // A file that is not there was not held for that reason alone.
        if (tried && probe.presence != host::Presence::PRESENT) c.holding = true;
    }
    const std::pair<int32_t, int32_t> size = bitmap_size(checked.head);
    checked.width = size.first;
    checked.height = size.second;
    return checked;
}

int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

// A file shorter than the rows its size needs would fail halfway through
// the build. Sizes the frame cannot hold fail later, where the frame's size
// is checked.
void check_rows(const std::string& name, const Checked& file, int32_t width, int32_t height)
{
    if (width < 0 || width > MAX_FRAME_SIDE || magnitude(height) > MAX_FRAME_SIDE) return;
    if (file.length < magnitude(height) * row_stride(width)) {
        print_text(console(), name + SHORTER_THAN_ROWS, end_line);
        end_program();
    }
}

void check_bitmap(Collecting& c, const std::string& name, const Bytes& head)
{
    switch (check_bitmap_header(head.data(), head.size())) {
    case BitmapHeader::NOT_8_BIT:
        print_text(console(), name + NOT_8_BIT, end_line);
        end_program();
    case BitmapHeader::OWN_PALETTE:
        if (!c.settings.silent && c.palettes_named.insert(name).second)
            print_text(console(), name + OWN_PALETTE, end_line);
        break;
    case BitmapHeader::UNCHECKED:
    case BitmapHeader::GAME_PALETTE:
        break;
    }
}

void add_image(Collecting& c, const std::string& name)
{
    if (c.images.size() >= MAX_IMAGES) {
        print_text(console(), TOO_MANY_IMAGES, end_line);
        end_program();
    }
    // Both bitmaps are held open from here to their frame's body where the
    // host holds them, so that each is opened once.
    ImageEntry entry;
    entry.name = name;
    Checked image = read_checked(c, name, entry.image_file, entry.image_length);
    check_bitmap(c, name, image.head);
    check_rows(name, image, image.width, image.height);
    // A mask that is missing or empty is reported when its frame is written.
    const std::string mask_name = mask_file_name(name);
    Checked mask = read_checked(c, mask_name, entry.mask_file, entry.mask_length);
    if (mask.length > 0) {
        check_bitmap(c, mask_name, mask.head);
        if (mask.width != image.width || magnitude(mask.height) != magnitude(image.height)) {
            print_text(console(), mask_name + NOT_THE_SIZE_OF + name + "!", end_line);
            end_program();
        }
        check_rows(mask_name, mask, image.width, image.height);
    }
    if (entry.mask_length == 0) entry.mask_file = host::File();

    entry.width = float(image.width);
    entry.top_down = image.height < 0;
    entry.mask_top_down = mask.length > 0 ? mask.height < 0 : entry.top_down;
    entry.height = float(magnitude(image.height));
    const bool early = image.kept.is_open() && mask.kept.is_open();
    c.images.push_back(std::move(entry));
    if (early)
        c.early.add(c.images.size() - 1, c.images.back(), std::move(image.kept), image.length,
                    std::move(mask.kept), mask.length);
}

// A name that must exist: probed, then added.
void add_named_image(Collecting& c, const std::string& name)
{
    if (!file_found(name)) refuse_not_found(name);
    add_image(c, name);
}

void add_list_file(Collecting& c, const std::string& list_name)
{
    const host::Probe probe = host::probe_file(list_name);
    if (probe.presence != host::Presence::PRESENT) fail("list file not found");
    if (probe.length == 0) refuse_not_found(list_name);
    const Bytes text = host::read_file(list_name);
    TextReader reader = text_reader(text);
    while (!at_end_of_file(reader)) add_named_image(c, with_extension(input_text_item(reader), ".BMP"));
}

bool same_but_for_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && host::ascii_upper(a) == host::ascii_upper(b);
}

// The names a pattern lists, each added. Two names that differ only in case
// are one file where the game's files come from, and the program matches
// names so; a folder that holds both (an edit saved as g0050001.bmp beside
// G0050001.BMP) would give one frame twice and every frame behind it one
// place later. Such a listing is refused before any of it is read, also
// when silent, and the same command builds once one of the two is gone.
// The listing's order puts the two side by side.
void add_pattern(Collecting& c, const std::string& pattern)
{
    const std::pair<std::string, std::string> parts = split_folder(pattern);
    const std::vector<std::string> names = host::list_matching(parts.first, parts.second);
    for (size_t k = 1; k < names.size(); ++k) {
        if (!same_but_for_case(names[k - 1], names[k])) continue;
        print_text(console(),
                   parts.first + names[k - 1] + " and " + parts.first + names[k] + DIFFER_ONLY_IN_CASE,
                   end_line);
        end_program();
    }
    for (const std::string& name : names) add_image(c, parts.first + name);
}

}  // namespace

std::pair<std::string, std::string> split_folder(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) return {std::string(), path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::pair<int32_t, int32_t> bitmap_size(const Bytes& head)
{
    uint8_t fields[26] = {};  // bytes beyond the end of the file read as 0
    std::copy(head.begin(), head.begin() + std::min<ptrdiff_t>(ptrdiff_t(head.size()), 26), fields);
    return {get_i32le(fields + 18), get_i32le(fields + 22)};
}

std::pair<int32_t, int32_t> probe_bitmap_size(const std::string& path)
{
    return bitmap_size(host::read_file_prefix(path, 26));
}

bool file_found(const std::string& path)
{
    const host::Probe probe = host::probe_file(path);
    return probe.presence == host::Presence::PRESENT && probe.length > 0;
}

void refuse_not_found(const std::string& name)
{
    print_text(console(), name + NOT_FOUND, end_line);
    end_program();
}

BuildOutput collect_inputs(ArgumentList& arguments, const Settings& settings, ImageList& images)
{
    BuildOutput out;
    arguments.slot[2] = settings.out_dir + with_extension(arguments.slot[2], ".SLP");
    out.name = arguments.slot[2];
    // Taken for this build alone: another build that holds the file, or
    // has already written into it, makes this one stop.
    out.file = host::take_output(out.name);
    if (!out.file.is_open() || host::file_length(out.file) != 0) {
        host::close_file(out.file);
        print_text(console(), out.name + ALREADY_EXISTS, end_line);
        end_program();
    }
    EarlyBlocks early(band_threads());
    Collecting c{images, settings, {}, true, early};
    for (int i = 3; i <= MAX_ARGUMENTS; ++i) {
        const std::string& arg = arguments.slot[size_t(i)];
        if (arg.empty()) continue;
        if (arg[0] == '@')
            add_list_file(c, arg.substr(1));
        else if (arg.find_first_of("*?") != std::string::npos)
            add_pattern(c, arg);
        else
            add_named_image(c, with_extension(arg, ".BMP"));
    }
    early.finish(images);
    if (!settings.silent) {
        print_text(console(), "Processing", join);
        print_number(console(), int64_t(images.size()), join);
        print_text(console(), "images into file ", join);
        print_text(console(), out.name, end_line);
    }
    return out;
}

}  // namespace pixform
