// Fuzz target: a command tail. It is read, split into arguments, passed
// through the switches and closed up, and the command is picked as dispatch
// would pick it; no command runs. After the close-up the non-empty arguments
// must stand in slots 1, 2, ... in their order, with every later slot empty.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "front/command_line.h"
#include "front/settings.h"
#include "front/switches.h"
#include "host/failure.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void run_front_end(const std::string& tail)
{
    const std::string line = pixform::read_command_line(tail);
    for (char c : line) check(c != '\r' && c != '\0' && !(c >= 'a' && c <= 'z'));
    check(line.empty() || line[0] != ' ');

    pixform::Settings settings;
    if (line.find("/S") != std::string::npos) settings.silent = 1;
    pixform::ArgumentList arguments;
    const int16_t count = pixform::tokenize_command_line(line, pixform::MAX_ARGUMENTS, arguments);
    check(count >= -1 && count <= pixform::MAX_ARGUMENTS);
    const size_t filled = count > 0 ? size_t(count) : 0;
    for (size_t i = filled + 1; i < arguments.slot.size(); ++i) check(arguments.slot[i].empty());
    check(arguments.slot[0].empty());
    for (size_t i = 1; i <= filled; ++i) check(arguments.slot[i].find_first_of(" \t") == std::string::npos);
    if (count <= 0) return;

    pixform::apply_switches(arguments, count, settings);
    check(settings.player >= 0 && settings.player <= 8);
    check(settings.out_dir.empty() || settings.out_dir.back() == '\\' || settings.out_dir.back() == '/');

    std::vector<std::string> kept;
    for (size_t i = 1; i <= filled; ++i)
        if (!arguments.slot[i].empty()) kept.push_back(arguments.slot[i]);
    pixform::close_up_arguments(arguments, count);
    for (size_t i = 0; i < kept.size(); ++i) check(arguments.slot[i + 1] == kept[i]);
    for (size_t i = kept.size() + 1; i < arguments.slot.size(); ++i) check(arguments.slot[i].empty());

    const std::string& command = arguments.slot[1];
    if (command.compare(0, 2, "/E") == 0) pixform::round_to_int16(pixform::parse_number(command.substr(2)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pixform::console().to_stdout = false;  // messages gather in memory and are dropped
    try {
        run_front_end(std::string(data, data + size));
    } catch (const pixform::Failure&) {
    } catch (const pixform::ProgramEnd&) {
    }
    pixform::console().bytes.clear();
    pixform::console().column = 0;
    return 0;
}
