// Printed items: text and number items with the separators join, zone and
// end_line, on the console (80 columns, five print zones) or into a text file
// (no line width). A channel gathers its bytes in memory; the console's are
// handed to the host as they pile up and when the run ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixform {

constexpr int CONSOLE_WIDTH = 80;
constexpr int ZONE_WIDTH = 14;
constexpr const char* LINE_END = "\r\n";

enum class ItemSeparator { join, zone, end_line };
constexpr ItemSeparator join = ItemSeparator::join;
constexpr ItemSeparator zone = ItemSeparator::zone;
constexpr ItemSeparator end_line = ItemSeparator::end_line;

struct Channel {
    bool console = false;    // the console has a line width, a text file none
    bool to_stdout = false;  // the process's console: bytes go to the host
    int64_t column = 0;      // bytes from 0x20 up since the last line end
    std::string bytes;       // written and not yet handed on
};

void print_text(Channel& channel, const std::string& text, ItemSeparator separator);
void print_number(Channel& channel, int64_t value, ItemSeparator separator);

// print_number of each value in turn, `between` after each but the last and
// `last` after the last; the same bytes, made in fewer steps.
void print_numbers(Channel& channel, const int64_t* values, size_t count, ItemSeparator between,
                   ItemSeparator last);

// The process's console.
Channel& console();
void flush_console();

}  // namespace pixform
