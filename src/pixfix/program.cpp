// pixfix's main sequence, its help text and its report lines. All output
// goes through print_out and print_error here; --quiet is decided once.
#include "pixfix/program.h"

#include <new>

#include "bmp/bmp_reader.h"
#include "host/failure.h"
#include "host/host.h"
#include "pixfix/fix_frame.h"
#include "pixfix/names.h"
#include "pixfix/options.h"

namespace pixform::pixfix {

namespace {

const char* const HELP =
    "Usage: pixfix [--mask | --image] [--palette REF.BMP] [--dry-run] [--quiet] FILE...\n"
    "       pixfix --help | --version\n"
    "\n"
    "Puts frame bitmaps that an image editor saved (BMP of any kind, or PNG)\n"
    "back into the 8-bit game-palette form that pixform /B reads. Each FILE is\n"
    "written under its own name with the extension .BMP, in its own folder.\n"
    "\n"
    "  --mask             map every FILE as a mask (0 transparent, 255 opaque,\n"
    "                     120 shadow, 16-25 player colour)\n"
    "  --image            map every FILE as an image onto the palette\n"
    "                     (without either, a name that begins with S is a mask)\n"
    "  --palette REF.BMP  use the palette of the 8-bit bitmap REF.BMP\n"
    "  --dry-run          read and map, but write nothing\n"
    "  --quiet            print nothing for files that are fine\n"
    "  --help             print this help\n"
    "  --version          print the version\n"
    "\n"
    "Exit status: 0 every file written or already fine, 1 some file refused,\n"
    "2 a wrong command line.\n";

const char* const NO_SUCH_FILE = "no such file";
const char* const NOT_8_BIT = "not an 8-bit bitmap with a colour table";
const char* const NO_MEMORY = "not enough memory";

void print_out(const std::string& line)
{
    const std::string text = line + "\n";
    host::write_console(text.data(), text.size());
}

void print_error(const std::string& line)
{
    const std::string text = line + "\n";
    host::write_error_console(text.data(), text.size());
}

// The palette of an 8-bit bitmap; entries its table lacks are black.
Palette palette_of(const std::string& name)
{
    Bytes bytes;
    if (!host::read_plain_file(name, bytes)) fail(NO_SUCH_FILE);
    const Picture picture = read_bmp(bytes.data(), bytes.size());
    if (picture.bits_per_pixel != 8 || picture.table.empty()) fail(NOT_8_BIT);
    Palette palette;
    for (size_t i = 0; i < picture.table.size(); ++i) palette.colour[i] = colour_rgb(picture.table[i]);
    return palette;
}

std::string plural(int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One file: read, map, and write unless the target holds those bytes
// already. True when written or already fine; a refusal has been printed.
// `in_hand` names the file being read or written, for a failure's line.
bool fix_file(const Options& options, const std::string& name, ColourMap& map, std::string& in_hand)
{
    in_hand = name;
    Bytes input;
    if (!host::read_plain_file(name, input)) fail(NO_SUCH_FILE);
    const size_t name_start = host::plain_name_start(name);
    const bool mask = options.kind == KindChoice::MASK ||
                      (options.kind == KindChoice::BY_NAME && names_a_mask(name, name_start));
    const FixedFrame fixed =
        fix_frame(input.data(), input.size(), mask ? FrameKind::MASK : FrameKind::IMAGE, map);
    if (!fixed.refusal.empty()) {
        print_error(name + ": " + fixed.refusal);
        return false;
    }
    const std::string target = output_name(name, name_start);
    in_hand = target;
    bool fine = false;
    if (target == name) {
        fine = input == fixed.bitmap;
    } else {
        Bytes existing;
        fine = host::read_plain_file(target, existing) && existing == fixed.bitmap;
    }
    if (!fine && !options.dry_run) host::replace_plain_file(target, fixed.bitmap);

    std::string line = name + ": ";
    if (fine)
        line += "already fine";
    else
        line += options.dry_run ? "would be written" : "written";
    if (target != name) line += (fine ? " in " : " as ") + target;
    if (fixed.misses.pixels > 0)
        line += "; " + plural(fixed.misses.pixels, "pixel", "pixels") + " of " +
                plural(fixed.misses.colours, "colour", "colours") + " not in the palette, nearest used";
    if (!options.quiet) print_out(line);
    return true;
}

}  // namespace

int run_pixfix(const std::vector<std::string>& arguments)
{
    const Options options = parse_options(arguments);
    if (!options.error.empty()) {
        print_error("pixfix: " + options.error);
        print_error("Try 'pixfix --help'.");
        return WRONG_COMMAND_LINE;
    }
    if (options.help) {
        host::write_console(HELP, std::char_traits<char>::length(HELP));
        return ALL_DONE;
    }
    if (options.version) {
        print_out(std::string("pixfix ") + PIXFORM_VERSION);
        return ALL_DONE;
    }
    Palette palette = game_palette();
    if (!options.palette_file.empty()) {
        try {
            palette = palette_of(options.palette_file);
        } catch (const Failure& failure) {
            print_error("pixfix: " + options.palette_file + ": " + failure.what);
            return WRONG_COMMAND_LINE;
        }
    }
    ColourMap map = make_colour_map(palette);
    int status = ALL_DONE;
    for (const std::string& name : options.files) {
        // The trap: a failure ends this file only. What was written stays,
        // and a target that was being replaced is as it was.
        std::string in_hand;
        try {
            if (!fix_file(options, name, map, in_hand)) status = SOME_REFUSED;
        } catch (const Failure& failure) {
            // A target of another name that fails is named too.
            print_error(name + ": " + (in_hand != name ? in_hand + ": " : std::string()) + failure.what);
            status = SOME_REFUSED;
        } catch (const std::bad_alloc&) {
            print_error(name + ": " + NO_MEMORY);
            status = SOME_REFUSED;
        }
    }
    return status;
}

}  // namespace pixform::pixfix
