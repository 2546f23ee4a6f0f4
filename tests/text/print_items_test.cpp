// Printing items on a channel: number items with their sign byte and
// trailing space, print zones, the console's 80-column rule, and the bytes
// and column that a sequence of items leaves, also against a plain model of
// those rules over many values and starting columns.
#include "text/print_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pixform {
namespace {

// One print call written as data, so that a table row can hold a whole sequence. The number flag
// decides which of text and value is used; the other is left empty or 0.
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

// Starts each case on an empty channel at column 0, sends its items through that one channel and
// compares what is left in it.
TEST(PrintItems, WritesTheBytesAndKeepsTheColumn)
{
    // Names for the flag in the table, where a bare true or false would not tell the kind of
    // channel.
    const bool CONSOLE = true, TEXT_FILE = false;
    struct Case {
        const char* name;
        bool console;
        std::vector<Item> items;
        std::string bytes;
        int64_t column;
    };
    // In the case of six zones on the console, E stands at column 56 and ends at 57. The next zone
    // start is 70, and 70 + 14 = 84 is past 80, so the line ends there and F begins a new one. The
    // text file has no such limit and pads on to 84.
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
        // The items share the channel, so the column one leaves decides the padding or line break
        // of the next.
        for (const Item& item : c.items) {
            if (item.number)
                print_number(channel, item.value, item.separator);
            else
                print_text(channel, item.text, item.separator);
        }
        EXPECT_EQ(channel.bytes, c.bytes);
        // Checked apart from the bytes: a wrong column may leave this output right and spoil just
        // the item after it.
        EXPECT_EQ(channel.column, c.column);
    }
}

// The printing rules written plainly, one byte at a time: a number item is
// its sign byte (blank or "-"), its decimal digits and a blank; on the
// console an item that would pass column 80 from a column above 0 starts a
// new line; every byte from 0x20 up takes a column; a zone pads with blanks
// to the next multiple of 14, except that on the console a zone that would
// leave fewer than 14 columns ends the line instead (when the column is
// above 0).
struct ModelChannel {
    // Switches on both 80-column rules, the break before an item and the line end in place of a
    // zone.
    bool console;
    // Counts columns and not bytes, so it can fall behind the length of the line: "A\tB" moves it
    // by 2.
    int64_t column;
    std::string bytes;
};

std::string model_number_text(int64_t value)
{
    // Negating the smallest int64_t would overflow, so the subtraction is done unsigned, where it
    // wraps: for -2^63 it gives 2^63, which std::to_string prints in full.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return std::string(value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

// The steps have a fixed order: break the line if needed, write the item, then apply the separator
// to the column the item has left.
void model_print(ModelChannel& ch, const std::string& item, ItemSeparator separator)
{
    // The width is the byte count, control bytes included: "\x1b[0m" counts as 4 here but moves
    // the column by 3. From column 78 the item " 5 " would reach 81 and breaks the line; one that
    // reaches 80 stays. At column 0 a break would leave an empty line and gain nothing.
    if (ch.console && ch.column > 0 && ch.column + int64_t(item.size()) > 80) {
        ch.bytes += "\r\n";
        ch.column = 0;
    }
    for (char c : item) {
        ch.bytes += c;
        // char may be signed; without the cast bytes from 0x80 would be negative and take no
        // column.
        if (static_cast<unsigned char>(c) >= 0x20) ch.column += 1;
    }
    if (separator == end_line) {
        ch.bytes += "\r\n";
        ch.column = 0;
    } else if (separator == zone) {
        // The next zone start lies beyond the present column even when that is a zone start
        // itself: 13 goes to 14, but 14 goes to 28.
        int64_t next = (ch.column / 14 + 1) * 14;
        // From column 55 the next start is 56, and 56 + 14 = 70 fits, so blanks follow. From 56 it
        // is 70, and 84 does not fit, so the line ends.
        if (!ch.console || next + 14 <= 80) {
            while (ch.column < next) {
                ch.bytes += ' ';
                ch.column += 1;
            }
        } else if (ch.column > 0) {
            ch.bytes += "\r\n";
            ch.column = 0;
        }
    }
}

// Values of every length from 1 to 20 digits, both signs, the edges of 16,
// 32 and 64 bits, and a spread of others from a fixed sequence.
std::vector<int64_t> sample_values()
{
    std::vector<int64_t> values = {0,
                                   1,
                                   -1,
                                   9,
                                   -9,
                                   10,
                                   99,
                                   100,
                                   -100,
                                   32767,
                                   -32768,
                                   65535,
                                   2147483647,
                                   -2147483647,
                                   -2147483648LL,
                                   4294967295LL,
                                   4294967296LL,
                                   -4294967296LL,
                                   std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::min() + 1};
    int64_t power = 1;
    // Stops at 10^18, as the next power of ten does not fit in int64_t. The values next to each
    // power are where the number of digits changes, 999 and 1000 for example; numbers of 19 digits
    // come from the limits in the list above.
    for (int digits = 1; digits <= 18; ++digits) {
        power *= 10;
        values.push_back(power - 1);
        values.push_back(power);
        values.push_back(-(power - 1));
        values.push_back(-power);
    }
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same values on
    // each run, so a failure can be repeated.
    uint64_t state = 12345;
    for (int i = 0; i < 200; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // A shift of 0 to 62 leaves between 64 and 2 bits, which mixes short numbers with long
        // ones; without it nearly all would have 18 to 20 digits.
        const int shift = int(state % 63);
        values.push_back(int64_t(state >> shift) * (i % 2 ? -1 : 1));
    }
    return values;
}

// Tries 293 values from 101 columns with 3 separators on both kinds of channel, and takes its
// expected results from the model instead of a table written by hand.
TEST(PrintItems, NumbersFollowTheRulesFromEveryColumn)
{
    const ItemSeparator separators[] = {join, zone, end_line};
    for (bool on_console : {true, false}) {
        for (int64_t value : sample_values()) {
            // Runs on past 80, where a line stands after an item too wide for it, or in a text
            // file, which has no width.
            for (int64_t start = 0; start <= 100; ++start) {
                for (ItemSeparator separator : separators) {
                    // Bytes already waiting stay in front, whatever they are.
                    Channel channel{on_console, false, start, "x\t"};
                    // Both sides start with the same column and the same waiting bytes. The two
                    // bytes do not match the start column, so a column worked out from the buffer
                    // instead of the kept one would show up.
                    ModelChannel model{on_console, start, "x\t"};
                    print_number(channel, value, separator);
                    model_print(model, model_number_text(value), separator);
                    // ASSERT leaves the test at the first difference, which keeps one wrong rule
                    // from printing thousands of messages. The message names the combination to
                    // try again.
                    ASSERT_EQ(channel.bytes, model.bytes)
                        << (on_console ? "console" : "text file") << ", value " << value << ", column "
                        << start << ", separator " << int(separator);
                    ASSERT_EQ(channel.column, model.column)
                        << (on_console ? "console" : "text file") << ", value " << value << ", column "
                        << start << ", separator " << int(separator);
                }
            }
        }
    }
}

TEST(PrintItems, TableRowsFollowTheRulesFromEveryColumn)
{
    // Rows of five numbers as /L prints them, zones between and a line end
    // last, from every starting column and on both kinds of channel.
    const std::vector<int64_t> values = sample_values();
    for (bool on_console : {true, false}) {
        // Groups of five starting 3 apart overlap, so many values appear at two places in a row.
        // The last of the 293 values is reached too: the group from 288 ends at 292.
        for (size_t first = 0; first + 5 <= values.size(); first += 3) {
            // Steps of 7 meet the zone starts and the middles of the zones in turn.
            for (int64_t start = 0; start <= 100; start += 7) {
                Channel channel{on_console, false, start, "y"};
                ModelChannel model{on_console, start, "y"};
                // Reads five values from this address on; the loop's bound keeps them inside the
                // vector.
                print_numbers(channel, &values[first], 5, zone, end_line);
                // The model prints the row as five separate numbers, so the series call is held to
                // the same bytes and column as single prints, line breaks inside the row included.
                for (size_t k = 0; k < 5; ++k)
                    model_print(model, model_number_text(values[first + k]), k == 4 ? end_line : zone);
                ASSERT_EQ(channel.bytes, model.bytes) << (on_console ? "console" : "text file")
                                                      << ", values from " << first << ", column " << start;
                ASSERT_EQ(channel.column, model.column);
            }
        }
    }
}

TEST(PrintItems, SeriesOf32BitNumbersFollowTheRules)
{
    // Frame records hold 32-bit fields: series of 1 to 8 of them at and
    // near the 32-bit edges and the 12-byte widest item, with every pair of
    // separators, from the columns around the start of a line and a zone.
    const std::vector<int64_t> edges = {0,
                                        1,
                                        -1,
                                        9,
                                        -10,
                                        123,
                                        999999999,
                                        -999999999,
                                        1000000000,
                                        2147483647,
                                        -2147483647,
                                        -2147483648LL,
                                        2147483648LL,
                                        -2147483649LL,
                                        4294967295LL,
                                        99999999999LL,
                                        -100000000000LL};
    const ItemSeparator separators[] = {join, zone, end_line};
    // Set once and not again for each combination, so the series differ from round to round and
    // are still the same on each run.
    uint64_t state = 7;
    for (bool on_console : {true, false}) {
        // The starts lie on both sides of a limit: 13 and 14 at a zone start, 55 and 56 where a
        // console zone turns into a line end. An item of 12 bytes from 68 and one of 13 from 67
        // end exactly at 80; the 14-byte item passes it from 67.
        for (int64_t start : {0, 1, 13, 14, 55, 56, 67, 68, 79, 80, 81}) {
            for (size_t count = 1; count <= 8; ++count) {
                for (ItemSeparator between : separators) {
                    for (ItemSeparator last : separators) {
                        for (int round = 0; round < 20; ++round) {
                            std::vector<int64_t> series;
                            for (size_t k = 0; k < count; ++k) {
                                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                                // Takes higher bits of the state, because the lowest bits of such
                                // a generator repeat after a few steps.
                                series.push_back(edges[(state >> 33) % edges.size()]);
                            }
                            Channel channel{on_console, false, start, "z"};
                            ModelChannel model{on_console, start, "z"};
                            // between follows the numbers before the final one and last follows
                            // that one; in a series of one, between has no effect.
                            print_numbers(channel, series.data(), count, between, last);
                            for (size_t k = 0; k < count; ++k)
                                model_print(model, model_number_text(series[k]),
                                            k + 1 == count ? last : between);
                            ASSERT_EQ(channel.bytes, model.bytes)
                                << (on_console ? "console" : "text file") << ", column " << start
                                << ", count " << count << ", separators " << int(between) << " " << int(last);
                            ASSERT_EQ(channel.column, model.column);
                        }
                    }
                }
            }
        }
    }
}

TEST(PrintItems, MixedItemsFollowTheRules)
{
    // Long runs of numbers, series of numbers and texts (control bytes and bytes from 0x80
    // among them) with every separator, as a table row after row or in any
    // order, compared byte for byte and column for column after every item.
    const std::vector<int64_t> values = sample_values();
    // The lengths sit around the limits: 13 leaves one blank to the next zone and 14 a whole zone;
    // 79 just fits on a console line, and 81 is too wide even from column 0.
    const std::string texts[] = {"",
                                 "Img #",
                                 "X Center",
                                 "a\tb",
                                 "\x1b[0m",
                                 "\xE4\xFF",
                                 std::string(13, 'q'),
                                 std::string(14, 'r'),
                                 std::string(79, 's'),
                                 std::string(81, 't')};
    // zone stands here three times, so about three draws in five choose it and rows with several
    // zones come up often.
    const ItemSeparator separators[] = {join, zone, end_line, zone, zone};
    for (bool on_console : {true, false}) {
        // One channel takes the whole run and is not reset between items, so a column that goes
        // wrong once is carried into what follows, as it would be in a real listing.
        Channel channel{on_console, false, 0, std::string()};
        ModelChannel model{on_console, 0, std::string()};
        uint64_t state = 99;
        for (int i = 0; i < 20000; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // Separator, kind of item, value and count are taken from different bits of one state,
            // so a single step of the generator serves the whole item.
            const ItemSeparator separator = separators[(state >> 20) % 5];
            // Of four outcomes one is a text and one a series; the other two print a single
            // number.
            if ((state >> 40) % 4 == 0) {
                const std::string& text = texts[(state >> 30) % 10];
                print_text(channel, text, separator);
                model_print(model, text, separator);
            } else if ((state >> 40) % 4 == 1) {
                // A series of 1 to 20 numbers, more than one piece's worth at times.
                const size_t count = 1 + (state >> 50) % 20;
                std::vector<int64_t> series;
                // Steps of 7 through the values, wrapping at the end, put numbers of different
                // lengths side by side, where neighbours in the list are often alike.
                for (size_t k = 0; k < count; ++k)
                    series.push_back(values[((state >> 30) + 7 * k) % values.size()]);
                const ItemSeparator between = separators[(state >> 45) % 5];
                // The separator drawn first closes the series, and between is drawn on its own, so
                // a line end can also fall inside a series.
                print_numbers(channel, series.data(), count, between, separator);
                for (size_t k = 0; k < count; ++k)
                    model_print(model, model_number_text(series[k]), k + 1 == count ? separator : between);
            } else {
                const int64_t value = values[(state >> 30) % values.size()];
                print_number(channel, value, separator);
                model_print(model, model_number_text(value), separator);
            }
            // The column is compared after each step, so a failure names the item where the two
            // sides part.
            ASSERT_EQ(channel.column, model.column) << "item " << i;
        }
        // The bytes are compared once for the whole run, since comparing the growing text after
        // each item would take time that rises with the square of the length. EXPECT lets the loop
        // go on to the other kind of channel.
        EXPECT_EQ(channel.bytes, model.bytes);
    }
}

}  // namespace
}  // namespace pixform
