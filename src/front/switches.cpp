// Switches and the close-up of the argument list.
#include "front/switches.h"

#include "host/failure.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const PLAYER_RANGE_MESSAGE = "Player variable must be 0 - 8";

bool begins_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

void apply_switches(ArgumentList& arguments, int16_t argument_count, Settings& settings)
{
    // Arguments that match no switch, such as the command and file names, keep their slots. When a
    // switch is repeated, the later one wins.
    for (int i = 1; i <= argument_count; ++i) {
        std::string& arg = arguments.slot[size_t(i)];
        if (begins_with(arg, "/O")) {
            settings.out_dir = arg.substr(2);
            // A bare "/O" pretends to end in a separator, so the folder stays empty; "/OGFX" gives
            // "GFX\".
            char last = settings.out_dir.empty() ? '\\' : settings.out_dir.back();
            if (last != '\\' && last != '/') settings.out_dir += '\\';
            arg.clear();
        } else if (arg == "/S") {
            // Silent mode was already set from the whole line, so only the slot is emptied.
            arg.clear();
        } else if (begins_with(arg, "/P")) {
            if (arg == "/P") {
                settings.player = 1;
            } else {
                // Rounded first, so the range check sees the whole number that will be used.
                settings.player = round_to_int16(parse_number(arg.substr(2)));
                if (settings.player < 0 || settings.player > 8) {
                    if (!settings.silent) print_text(console(), PLAYER_RANGE_MESSAGE, end_line);
                    end_program();
                }
            }
            arg.clear();
        } else if (arg == "/N") {
            settings.no_control_files = 1;
            arg.clear();
        }
    }
}

void close_up_arguments(ArgumentList& arguments, int16_t argument_count)
{
    int i = 1;
    // The index stays put after a shift, since the slot moved in may be empty too: "", "", "/X"
    // takes two shifts to bring "/X" to slot 1.
    while (i <= argument_count) {
        if (!arguments.slot[size_t(i)].empty()) {
            ++i;
            continue;
        }
        // Is there anything left to move down?
        bool rest = false;
        // Without this test, empty slots at the end would be shifted forever.
        for (int j = i; j <= argument_count && !rest; ++j) rest = !arguments.slot[size_t(j)].empty();
        if (!rest) return;
        for (int j = i; j <= argument_count; ++j)
            arguments.slot[size_t(j)] = std::move(arguments.slot[size_t(j + 1)]);
        // A moved-from string has no guaranteed content, so the slot behind the last is emptied
        // again for the next shift.
        arguments.slot[size_t(argument_count) + 1].clear();
    }
}

}  // namespace pixform
