// Input collection for /B. Wildcard patterns are listed in-process: no
// command interpreter is run and no temporary listing file is written.
#include "commands/build_inputs.h"

#include "host/failure.h"
#include "text/print_items.h"
#include "text/read_items.h"

namespace pixform {

namespace {

const char* const ALREADY_EXISTS = " already exists!";
const char* const NOT_FOUND = " not found!";
const char* const TOO_MANY_IMAGES = "Too many images";

std::string with_extension(const std::string& name, const char* extension)
{
    std::string ending = name.size() < 4 ? name : name.substr(name.size() - 4);
    return host::ascii_upper(ending) == extension ? name : name + extension;
}

void add_image(ImageList& images, const std::string& name)
{
    if (images.size() >= MAX_IMAGES) {
        print_text(console(), TOO_MANY_IMAGES, end_line);
        end_program();
    }
    const std::pair<int32_t, int32_t> size = probe_bitmap_size(name);
    ImageEntry entry;
    entry.name = name;
    entry.width = float(size.first);
    entry.top_down = size.second < 0;
    entry.height = float(size.second < 0 ? -int64_t(size.second) : int64_t(size.second));
    images.push_back(entry);
}

// A name that must exist: probed, then added.
void add_named_image(ImageList& images, const std::string& name)
{
    if (!file_found(name)) refuse_not_found(name);
    add_image(images, name);
}

void add_list_file(ImageList& images, const std::string& list_name)
{
    const host::Probe probe = host::probe_file(list_name);
    if (probe.presence != host::Presence::PRESENT) fail("list file not found");
    if (probe.length == 0) refuse_not_found(list_name);
    const Bytes text = host::read_file(list_name);
    TextReader reader = text_reader(text);
    while (!at_end_of_file(reader)) add_named_image(images, with_extension(input_text_item(reader), ".BMP"));
}

void add_pattern(ImageList& images, const std::string& pattern)
{
    const std::pair<std::string, std::string> parts = split_folder(pattern);
    for (const std::string& name : host::list_matching(parts.first, parts.second))
        add_image(images, parts.first + name);
}

}  // namespace

std::pair<std::string, std::string> split_folder(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) return {std::string(), path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::pair<int32_t, int32_t> probe_bitmap_size(const std::string& path)
{
    Bytes head = host::read_file_prefix(path, 26);
    head.resize(26, 0);
    return {get_i32le(head.data() + 18), get_i32le(head.data() + 22)};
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
    out.file = host::open_output(out.name);
    if (host::file_length(out.file) != 0) {
        host::close_file(out.file);
        print_text(console(), out.name + ALREADY_EXISTS, end_line);
        end_program();
    }
    for (int i = 3; i <= MAX_ARGUMENTS; ++i) {
        const std::string& arg = arguments.slot[size_t(i)];
        if (arg.empty()) continue;
        if (arg[0] == '@')
            add_list_file(images, arg.substr(1));
        else if (arg.find_first_of("*?") != std::string::npos)
            add_pattern(images, arg);
        else
            add_named_image(images, with_extension(arg, ".BMP"));
    }
    if (!settings.silent) {
        print_text(console(), "Processing", join);
        print_number(console(), int64_t(images.size()), join);
        print_text(console(), "images into file ", join);
        print_text(console(), out.name, end_line);
    }
    return out;
}

}  // namespace pixform
