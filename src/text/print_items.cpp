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

void print_item(Channel& ch, const char* item, size_t size, ItemSeparator separator)
{
    int64_t n = int64_t(size);
    if (ch.console && ch.column > 0 && ch.column + n > CONSOLE_WIDTH) end_the_line(ch);
    ch.bytes.append(item, size);
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(item[i]) >= 0x20) ++ch.column;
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
    print_item(channel, text.data(), text.size(), separator);
}

void print_number(Channel& channel, int64_t value, ItemSeparator separator)
{
    // integer_text's form and a blank, made without allocating: /L prints
    // five numbers for every frame.
    char item[INTEGER_TEXT_ROOM + 1];
    item[INTEGER_TEXT_ROOM] = ' ';
    const char* at = integer_text_at(value, item + INTEGER_TEXT_ROOM);
    print_item(channel, at, size_t(item + sizeof item - at), separator);
}

// Room for all that a run prints before the buffer is handed on, made once.
Channel make_console()
{
    Channel channel{true, true, 0, std::string()};
    channel.bytes.reserve(CONSOLE_BUFFER + CONSOLE_WIDTH + 2);
    return channel;
}

Channel& console()
{
    static Channel channel = make_console();
    return channel;
}

void flush_console()
{
    Channel& ch = console();
    host::write_console(ch.bytes.data(), ch.bytes.size());
    ch.bytes.clear();
}

}  // namespace pixform
