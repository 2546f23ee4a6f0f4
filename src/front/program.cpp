// Main sequence, help screen, dispatch and the error trap.
#include "front/program.h"

#include <new>

#include "commands/build_slp.h"
#include "commands/extract.h"
#include "commands/list_frames.h"
#include "front/command_line.h"
#include "front/switches.h"
#include "host/failure.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const TOO_MANY_ARGUMENTS = "Too Many Arguments";
const char* const UNEXPECTED_ERROR = "Unexpected error, Sorry!";

const char* const HELP_SCREEN[] = {
    "PIXFORM Version 1.2 - Age of Empires Graphic Convertion Utility",
    "Written by the PIXFORM project developers.",
    "Free software for game modders, provided as is.",
    "",
    "Report bugs via README.md",  // the contact line: 25 bytes
    "Please e-mail me with bug-reports, suggestions and comments.",
    "",
    "Usage: PIXFORM  {/X | /B | /Ex | /L | /?} <slp_file>[.SLP]",
    "                <file(s)...> [/O<out_dir>] [/S] [/Px] [/N]",
    "Commands:",
    "  /X  Extract all images in <slp_file>",
    "  /B  Build <slp_file> from <file(s)...>",
    "  /Ex Extract a specific image by number (x) in <slp_file>",
    "  /L  List specs for files in <slp_file>",
    "  /?  Print this help screen",
    "Switches:",
    "  /O  Extract files to <out_dir> folder, default is current folder",
    "  /S  Silent mode",
    "  /Px Select a player number for marking colors (0-8) (default is 1)",
    "  /N  No control files (won't create S*.BMPs and C*.TXTs)",
    "Please refer to the file PIXFORM.TXT for more information.",
};

bool begins_with(const std::string& text, const char* prefix)
{
    // compare clamps the length to what the text has, so a text shorter than the prefix compares
    // unequal instead of throwing: "/" does not begin with "/E".
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Steps 3 to 10 of the main sequence; leaves by returning or by end_program.
void main_sequence(const std::string& tail, Settings& settings)
{
    ArgumentList arguments;
    const std::string line = read_command_line(tail);
    // Settled on the whole line before it is split, because the message for too many arguments
    // already depends on it. The line is in upper case by now, so "/s" counts too.
    if (line.find("/S") != std::string::npos) settings.silent = 1;
    const int16_t argument_count = tokenize_command_line(line, MAX_ARGUMENTS, arguments);
    // In silent mode a count of -1 goes on from here: no slot was filled and the loops below run
    // zero times, so dispatch finds slot 1 empty and returns without printing.
    if (argument_count == -1 && !settings.silent) {
        print_text(console(), TOO_MANY_ARGUMENTS, end_line);
        return;
    }
    // "/?" is looked for in the whole line, so it wins over a command given beside it.
    if (argument_count == 0 || (!settings.silent && line.find("/?") != std::string::npos)) {
        print_help_screen();
        return;
    }
    // The order matters: the switches empty their slots, the close-up removes the gaps, and
    // dispatch then expects the command in slot 1. "/N /X A" becomes "", "/X", "A" and then "/X",
    // "A".
    apply_switches(arguments, argument_count, settings);
    close_up_arguments(arguments, argument_count);
    dispatch_command(arguments, settings);
}

}  // namespace

void print_help_screen()
{
    for (const char* text : HELP_SCREEN) print_text(console(), text, end_line);
}

void dispatch_command(ArgumentList& arguments, const Settings& settings)
{
    const std::string command = arguments.slot[1];
    // A line that would run nothing (no command in slot 1, or a build with no
    // sprite file to write) shows how to write one, as an empty line does.
    const bool runs_command =
        command == "/X" || command == "/B" || begins_with(command, "/E") || command == "/L";
    // Only /B has its file name checked here; the other commands are called even when slot 2 is
    // empty.
    if (!runs_command || (command == "/B" && arguments.slot[2].empty())) {
        if (!settings.silent) print_help_screen();
        return;
    }
    if (command == "/X") extract_all(arguments, settings);
    if (command == "/B") build_slp(arguments, settings);
    // The number follows the two letters directly: "/E12" passes "12" to the parser, and a bare
    // "/E" passes an empty string.
    if (begins_with(command, "/E"))
        extract_one(round_to_int16(parse_number(command.substr(2))), arguments, settings);
    if (command == "/L") list_frames(arguments, settings);
}

int run_program(const std::string& tail)
{
    // Declared outside the try block so that the handler can still see whether silent mode was set
    // before the failure.
    Settings settings;
    // ProgramEnd has its own handler ahead of the catch-all, so an orderly end_program prints no
    // error message.
    try {
        main_sequence(tail, settings);
    } catch (const ProgramEnd&) {
    } catch (...) {
        // The error trap: a Failure, exhausted memory, or anything else.
        if (!settings.silent) print_text(console(), UNEXPECTED_ERROR, end_line);
    }
    // Reached after a normal return, an early end and a trapped failure alike, so text printed
    // before any of them still comes out.
    flush_console();
    return 0;
}

}  // namespace pixform
