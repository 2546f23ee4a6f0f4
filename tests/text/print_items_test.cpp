// Printing items on a channel: number items with their sign byte and
// trailing space, print zones, the console's 80-column rule, and the bytes
// and column that a sequence of items leaves.
#include "text/print_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixform {
namespace {

struct Item {
    bool number;
    std::string text;
    int64_t value;
    ItemSeparator separator;
};

Item text_item(const std::string& text, ItemSeparator separator) { return {false, text, 0, separator}; }
Item number_item(int64_t value, ItemSeparator separator) { return {true, "", value, separator}; }

std::string spaces(size_t n) { return std::string(n, ' '); }
std::string run(char c, size_t n) { return std::string(n, c); }

TEST(PrintItems, WritesTheBytesAndKeepsTheColumn)
{
    const bool CONSOLE = true, TEXT_FILE = false;
    struct Case {
        const char* name;
        bool console;
        std::vector<Item> items;
        std::string bytes;
        int64_t column;
    };
    const Case cases[] = {
        {"number 0", TEXT_FILE, {number_item(0, join)}, " 0 ", 3},
        {"number -1 ends the line", CONSOLE, {number_item(-1, end_line)}, "-1 \r\n", 0},
        {"largest 32-bit value", TEXT_FILE, {number_item(2147483647, join)}, " 2147483647 ", 12},
        {"smallest 32-bit value", TEXT_FILE, {number_item(-2147483648LL, join)}, "-2147483648 ", 12},
        {"empty item, end of line", CONSOLE, {text_item("", end_line)}, "\r\n", 0},
        {"end_line after join", TEXT_FILE, {text_item("AB", join), text_item("C", end_line)}, "ABC\r\n", 0},

        // zones
        {"14-byte item gets 14 spaces",
         TEXT_FILE,
         {text_item("ABCDEFGHIJKLMN", zone)},
         "ABCDEFGHIJKLMN" + spaces(14),
         28},
        {"13-byte item gets 1 space", TEXT_FILE, {text_item("ABCDEFGHIJKLM", zone)}, "ABCDEFGHIJKLM ", 14},
        {"14-byte item on the console",
         CONSOLE,
         {text_item("ABCDEFGHIJKLMN", zone)},
         "ABCDEFGHIJKLMN" + spaces(14),
         28},
        {"empty item at a zone start", CONSOLE, {text_item("", zone)}, spaces(14), 14},
        {"a number item's space counts", CONSOLE, {number_item(12, zone)}, " 12 " + spaces(10), 14},
        {"bytes below 0x20 take no column", TEXT_FILE, {text_item("A\tB", zone)}, "A\tB" + spaces(12), 14},
        {"bytes from 0x80 take a column",
         TEXT_FILE,
         {text_item("\xE4\xFF", zone)},
         "\xE4\xFF" + spaces(12),
         14},
        {"six zones on the console",
         CONSOLE,
         {text_item("A", zone), text_item("B", zone), text_item("C", zone), text_item("D", zone),
          text_item("E", zone), text_item("F", zone)},
         "A" + spaces(13) + "B" + spaces(13) + "C" + spaces(13) + "D" + spaces(13) + "E\r\nF" + spaces(13),
         14},
        {"six zones in a text file",
         TEXT_FILE,
         {text_item("A", zone), text_item("B", zone), text_item("C", zone), text_item("D", zone),
          text_item("E", zone), text_item("F", zone)},
         "A" + spaces(13) + "B" + spaces(13) + "C" + spaces(13) + "D" + spaces(13) + "E" + spaces(13) + "F" +
             spaces(13),
         84},
        {"console zone from column 55 pads to 56",
         CONSOLE,
         {text_item(run('a', 55), zone)},
         run('a', 55) + " ",
         56},
        {"console zone from column 56 ends the line",
         CONSOLE,
         {text_item(run('a', 56), zone)},
         run('a', 56) + "\r\n",
         0},
        {"text-file zone past column 80",
         TEXT_FILE,
         {text_item(run('a', 85), zone)},
         run('a', 85) + spaces(13),
         98},

        // the console's line width
        {"30 bytes at column 60 on the console",
         CONSOLE,
         {text_item(run('a', 60), join), text_item(run('b', 30), end_line)},
         run('a', 60) + "\r\n" + run('b', 30) + "\r\n",
         0},
        {"30 bytes at column 60 in a text file",
         TEXT_FILE,
         {text_item(run('a', 60), join), text_item(run('b', 30), end_line)},
         run('a', 60) + run('b', 30) + "\r\n",
         0},
        {"81 bytes at column 0 are written whole",
         CONSOLE,
         {text_item(run('c', 81), join), text_item("D", end_line)},
         run('c', 81) + "\r\nD\r\n",
         0},
        {"an item that ends at column 80 stays",
         CONSOLE,
         {text_item(run('a', 79), join), text_item("b", join), text_item("c", join)},
         run('a', 79) + "b\r\nc",
         1},
        {"a number item with its space breaks the line",
         CONSOLE,
         {text_item(run('a', 78), join), number_item(5, end_line)},
         run('a', 78) + "\r\n 5 \r\n",
         0},

        // whole lines
        {"list header",
         CONSOLE,
         {text_item("Img #", zone), text_item("X Size", zone), text_item("Y Size", zone),
          text_item("X Center", zone), text_item("YCenter", end_line)},
         "Img #" + spaces(9) + "X Size" + spaces(8) + "Y Size" + spaces(8) + "X Center" + spaces(6) +
             "YCenter\r\n",
         0},
        {"progress line",
         CONSOLE,
         {text_item("Processing", join), number_item(5, join), text_item("images from ", join),
          text_item("UNITS.SLP", end_line)},
         "Processing 5 images from UNITS.SLP\r\n",
         0},
        {"centre-file line",
         TEXT_FILE,
         {number_item(12, join), text_item(",", join), number_item(34, end_line)},
         " 12 , 34 \r\n",
         0},
        {"centre-file line, negative",
         TEXT_FILE,
         {number_item(-5, join), text_item(",", join), number_item(-7, end_line)},
         "-5 ,-7 \r\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel channel{c.console, false, 0, std::string()};
        for (const Item& item : c.items) {
            if (item.number)
                print_number(channel, item.value, item.separator);
            else
                print_text(channel, item.text, item.separator);
        }
        EXPECT_EQ(channel.bytes, c.bytes);
        EXPECT_EQ(channel.column, c.column);
    }
}

}  // namespace
}  // namespace pixform
