// pixsheet's main sequence, its help text and its report lines. All output
// goes through print_out and print_error here.
#include "pixsheet/program.h"

#include <new>

#include "commands/draw_sheet.h"
#include "host/failure.h"
#include "host/host.h"
#include "pixsheet/names.h"
#include "pixsheet/options.h"
#include "png/png_writer.h"

namespace pixform::pixsheet {

namespace {

// The limits and defaults here are plain text. The limits are enforced in options.cpp, so a change
// there has to be repeated here.
const char* const HELP =
    "Usage: pixsheet [--player N] [--columns N] [--scale N] [--frames A-B] [--hotspot]\n"
    "                [--background RRGGBB | --background none] [--output FILE.PNG] SLP_FILE...\n"
    "       pixsheet --help | --version\n"
    "\n"
    "Draws every frame of each SLP_FILE as the game draws it, in one RGBA PNG\n"
    "sprite sheet: NAME.PNG beside the SLP file. Frames lie in frame order, row\n"
    "by row, each in a cell of one size with its hot-spot at the same point.\n"
    "\n"
    "  --player N           player colours of player N, 0 to 8 (default 1)\n"
    "  --columns N          N cells a row (default: a square, as near as can be)\n"
    "  --scale N            enlarge the sheet N times, 1 to 8 (default 1)\n"
    "  --frames A-B         only frames A to B (or one frame: --frames A)\n"
    "  --hotspot            mark each hot-spot with a magenta cross\n"
    "  --background RRGGBB  an opaque sheet of that colour (default: none,\n"
    "                       transparent)\n"
    "  --output FILE.PNG    the sheet's name, for one SLP file\n"
    "  --help               print this help\n"
    "  --version            print the version\n"
    "\n"
    "Exit status: 0 every sheet written, 1 some file failed, 2 a wrong command\n"
    "line.\n";

const char* const NO_SUCH_FILE = "no such file";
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

// One SLP file: read, draw, encode, write. True when written; a refusal
// has been printed. `in_hand` names the file being read or written, for a
// failure's line.
bool sheet_file(const Options& options, const std::string& name, std::string& in_hand)
{
    // Set before the read, so that a failure there finds in_hand equal to `name` and the report
    // gives the name once.
    in_hand = name;
    Bytes input;
    if (!host::read_plain_file(name, input)) fail(NO_SUCH_FILE);
    Sheet sheet = draw_sheet(slp_file(input), options.sheet);
    // Swapping with an empty temporary gives the memory back at once, where clear() would keep the
    // capacity. It has to follow draw_sheet, which reads the file's bytes from `input`.
    Bytes().swap(input);
    // Notes only: they come out even when the sheet is then refused, and by themselves they do not
    // make the file count as failed.
    for (const EmptyFrame& e : sheet.empty)
        print_error(name + ": frame " + std::to_string(e.frame) + " left empty: " + e.why);
    if (!sheet.refusal.empty()) {
        print_error(name + ": " + sheet.refusal);
        return false;
    }
    // The start of the plain name keeps a dot in a folder's name from passing for an extension:
    // "art.v2/units" gives "art.v2/units.PNG".
    const std::string target =
        options.output.empty() ? sheet_name(name, host::plain_name_start(name)) : options.output;
    // The whole PNG is made in memory before the target is touched, so a failure to encode leaves
    // an existing sheet alone.
    Bytes png = write_png(sheet.rgba.data(), sheet.width, sheet.height);
    Bytes().swap(sheet.rgba);
    // From here a failure's line names both files, as in "units.slp: units.PNG: ...".
    in_hand = target;
    host::replace_plain_file(target, png);
    print_out(name + ": " + std::to_string(sheet.frames) + (sheet.frames == 1 ? " frame, " : " frames, ") +
              std::to_string(sheet.columns) + " x " + std::to_string(sheet.rows) + " cells of " +
              std::to_string(sheet.cell_width) + " x " + std::to_string(sheet.cell_height) + ", written as " +
              target);
    return true;
}

}  // namespace

int run_pixsheet(const std::vector<std::string>& arguments)
{
    const Options options = parse_options(arguments);
    // Errors go before help: "--help --bogus" prints the error and returns 2.
    if (!options.error.empty()) {
        print_error("pixsheet: " + options.error);
        print_error("Try 'pixsheet --help'.");
        return WRONG_COMMAND_LINE;
    }
    if (options.help) {
        // HELP ends in its own line break, so it is written directly; print_out would add a blank
        // line.
        host::write_console(HELP, std::char_traits<char>::length(HELP));
        return ALL_WRITTEN;
    }
    if (options.version) {
        print_out(std::string("pixsheet ") + PIXFORM_VERSION);
        return ALL_WRITTEN;
    }
    // Only ever raised to SOME_FAILED, so a later file that succeeds does not hide an earlier
    // failure.
    int status = ALL_WRITTEN;
    for (const std::string& name : options.files) {
        // The trap: a failure ends this file only. A sheet that was being
        // replaced is as it was.
        std::string in_hand;
        try {
            // False means that sheet_file has already printed the reason, so only the status
            // changes here.
            if (!sheet_file(options, name, in_hand)) status = SOME_FAILED;
        } catch (const Failure& failure) {
            print_error(name + ": " + (in_hand != name ? in_hand + ": " : std::string()) + failure.what);
            status = SOME_FAILED;
        } catch (const std::bad_alloc&) {
            // By now sheet_file's buffers have been freed as the exception left it, so the next
            // file starts without them.
            print_error(name + ": " + NO_MEMORY);
            status = SOME_FAILED;
        }
    }
    return status;
}

}  // namespace pixform::pixsheet
