// Reading and splitting the command line.
#include "front/command_line.h"

namespace pixform {

std::string read_command_line(const std::string& tail)
{
    size_t start = 0;
    while (start < tail.size() && tail[start] == ' ') ++start;
    std::string line;
    for (size_t i = start; i < tail.size() && tail[i] != '\r' && tail[i] != '\0'; ++i) {
        char c = tail[i];
        line += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    return line;
}

int16_t tokenize_command_line(const std::string& line, int maximum, ArgumentList& arguments)
{
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    size_t last = line.find_last_not_of(' ');
    // TABs become spaces only after the ends are trimmed, so a TAB at an end
    // leaves an empty argument there; runs of blanks fold into one.
    std::string copy;
    for (size_t i = first; i <= last; ++i) {
        char c = line[i] == '\t' ? ' ' : line[i];
        if (c == ' ' && !copy.empty() && copy.back() == ' ') continue;
        copy += c;
    }
    long count = 1;
    for (char c : copy)
        if (c == ' ') ++count;
    if (count > maximum) return -1;
    int slot = 1;
    for (char c : copy) {
        if (c == ' ')
            ++slot;
        else
            arguments.slot[size_t(slot)] += c;
    }
    return int16_t(count);
}

}  // namespace pixform
