// Item printing with the column, zone and line-width rules of the console
// and of text files.
#include "text/print_items.h"

#include "host/host.h"
#include "text/numbers.h"

namespace pixform {

namespace {

constexpr size_t CONSOLE_BUFFER = 1 << 16;

void end_the_line(Channel& ch)
{
    ch.bytes += LINE_END;
    ch.column = 0;
}

void print_item(Channel& ch, const std::string& item, ItemSeparator separator)
{
    int64_t n = int64_t(item.size());
    if (ch.console && ch.column > 0 && ch.column + n > CONSOLE_WIDTH) end_the_line(ch);
    ch.bytes += item;
    for (unsigned char b : item)
        if (b >= 0x20) ++ch.column;
    switch (separator) {
    case ItemSeparator::join:
        break;
    case ItemSeparator::end_line:
        end_the_line(ch);
        break;
    case ItemSeparator::zone: {
        int64_t s = ZONE_WIDTH - ch.column % ZONE_WIDTH;
        if (!ch.console || ch.column + s + ZONE_WIDTH <= CONSOLE_WIDTH) {
            ch.bytes.append(size_t(s), ' ');
            ch.column += s;
        } else if (ch.column > 0) {
            end_the_line(ch);
        }
        break;
    }
    }
    if (ch.to_stdout && ch.bytes.size() >= CONSOLE_BUFFER) flush_console();
}

}  // namespace

void print_text(Channel& channel, const std::string& text, ItemSeparator separator)
{
    print_item(channel, text, separator);
}

void print_number(Channel& channel, int64_t value, ItemSeparator separator)
{
    print_item(channel, integer_text(value) + " ", separator);
}

Channel& console()
{
    static Channel channel{true, true, 0, std::string()};
    return channel;
}

void flush_console()
{
    Channel& ch = console();
    host::write_console(ch.bytes.data(), ch.bytes.size());
    ch.bytes.clear();
}

}  // namespace pixform
