// Reading text and number items from file bytes: where an item ends, what
// its value keeps and drops, where the file ends, and which reads fail.
#include "text/read_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/failure.h"

namespace pixform {
namespace {

using namespace std::string_literals;

// One expected read. The flag picks which reader function do_reads calls, and only the field of
// that kind is compared. Reads stand in file order, so a table row fixes both what an item holds
// and where the next one begins.
struct Read {
    bool number;
    std::string text;
    // Compared with exact equality and no tolerance, so a row has to give the very float the
    // reader should return, such as -2.25f.
    float value;
};

Read text(const std::string& value) { return {false, value, 0}; }
Read number(float value) { return {true, "", value}; }

// Copies by the string's length, so a NUL inside a row reaches the reader. Such rows need the s
// suffix: without it, "A\0B\r\n" would become a std::string holding just "A".
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes the reader by reference, so its position carries from one read to the next and is left
// behind the last item for the caller's own check. A mismatch doesn't stop the loop; one item that
// ends in the wrong place can therefore make the later reads of that row fail too.
void do_reads(TextReader& reader, const std::vector<Read>& reads)
{
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        // The expected kind decides the call, because the bytes alone don't: "12 34" is two number
        // items but a single text item.
        if (reads[i].number)
            EXPECT_EQ(input_number_item(reader), reads[i].value);
        else
            EXPECT_EQ(input_text_item(reader), reads[i].text);
    }
}

TEST(ReadItems, FollowsTheReadingRules)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<Read> reads;
        // Checked once the listed reads are done. With "A\r\nB" and one read, B is still waiting,
        // so this is false; with "AB\x1A" and more bytes behind it, it is true.
        bool at_end;
    };
    // Some literals are split in two because an escape would otherwise swallow the characters
    // after it: "\x1A" followed directly by "CD" would be read as one long hexadecimal escape, and
    // "\0" followed by "2" as the octal escape \02. Line end rows differ by byte order: "A\n\r\nB"
    // holds two items, while "A\r\n\nB" holds three, the middle one empty. 16777217 is 2^24 + 1,
    // which a float can't hold, so 16777216 is expected.
    const Case cases[] = {
        // number items
        {"centre-file line", " 12 , 34 \r\n", {number(12), number(34)}, true},
        {"comma and no line end", "12,34", {number(12), number(34)}, true},
        {"LF ends a number", "12\n34\n", {number(12), number(34)}, true},
        {"LF CR ends a number", "1\n\r2\r\n", {number(1), number(2)}, true},
        {"a space ends a number", "12 34\r\n", {number(12), number(34)}, true},
        {"spaces then CR LF after a number", "7   \r\n8", {number(7), number(8)}, true},
        {"fractions and signs", "1.5,-2.25\r\n", {number(1.5f), number(-2.25f)}, true},
        {"hexadecimal", "&H10\r\n", {number(16)}, true},
        {"LF ends a hexadecimal number", "&H1\n2\r\n", {number(1), number(2)}, true},
        {"NUL dropped from a number",
         "1\0"
         "2\r\n"s,
         {number(12)},
         true},
        {"empty number item", ",5", {number(0), number(5)}, true},
        {"blank line as number 0", "\r\n5\r\n", {number(0), number(5)}, true},
        {"a number item is never quoted", "\"5\"\r\n", {number(0)}, true},
        {"rounded to single precision", "16777217\r\n", {number(16777216.0f)}, true},

        // unquoted text items
        {"two names", "A.BMP\r\nB.BMP\r\n", {text("A.BMP"), text("B.BMP")}, true},
        {"trailing spaces dropped", "NAME   \r\n", {text("NAME")}, true},
        {"a comma ends a text item", "A,B\r\n", {text("A"), text("B")}, true},
        {"a space does not end a text item", "12 34\r\n", {text("12 34")}, true},
        {"CR alone ends an item", "A\rB", {text("A"), text("B")}, true},
        {"LF at the end", "AB\n", {text("AB")}, true},
        {"LF CR at the end", "AB\n\r", {text("AB")}, true},
        {"0x1A after LF",
         "AB\n\x1A"
         "CD",
         {text("AB")},
         true},
        {"NUL dropped", "A\0B\r\n"s, {text("AB")}, true},
        {"blank line as empty item", "\r\nA\r\n", {text(""), text("A")}, true},
        {"CR right after CR LF", "A\r\n\rB", {text("A"), text(""), text("B")}, true},
        {"leading spaces skipped", "   AB\r\n", {text("AB")}, true},
        {"leading TABs dropped", "\t\tAB\r\n", {text("AB")}, true},
        {"spaces behind leading TABs kept", "\t AB \r\n", {text(" AB")}, true},
        {"trailing TABs kept", "AB\t  \r\n", {text("AB\t")}, true},
        {"TAB then quoted part", "\t\"A B\" X\r\n", {text("A B")}, true},

        // quoted text items
        {"quoted comma", "\"A,B\"", {text("A,B")}, true},
        {"quoted CR LF", "\"A\r\nB\"\r\nC\r\n", {text("A\r\nB"), text("C")}, true},
        {"NUL dropped inside quotes", "\"A\0B\",C"s, {text("AB"), text("C")}, true},
        {"spaces then comma after the quote", "\"A\"   ,B", {text("A"), text("B")}, true},
        {"other byte after the quote stays", "\"A\"B\r\n", {text("A"), text("B")}, true},
        {"quote left open to the end", "\"AB\r\n", {text("AB\r\n")}, true},

        // line ends of today's systems: LF alone, LF CR, and mixed with CR LF
        {"names, LF", "G0030002.BMP\nG0030001.BMP\n", {text("G0030002.BMP"), text("G0030001.BMP")}, true},
        {"centre file, LF", "4\n11\n", {number(4), number(11)}, true},
        {"centre file as /X writes it, LF", " 4 , 11 \n", {number(4), number(11)}, true},
        {"LF CR is one line end", "AB\n\rCD\r\n", {text("AB"), text("CD")}, true},
        {"mixed line ends",
         "A\r\nB\nC\rD\n\rE",
         {text("A"), text("B"), text("C"), text("D"), text("E")},
         true},
        {"blank line, LF", "A\n\nB\n", {text("A"), text(""), text("B")}, true},
        {"LF CR, then an LF right behind the CR: one line end", "A\n\r\nB", {text("A"), text("B")}, true},
        {"an LF right behind a CR in a number", "1\n\r\n2 ", {number(1), number(2)}, true},
        {"CR LF then LF: two line ends", "A\r\n\nB", {text("A"), text(""), text("B")}, true},
        {"LFs then CR", "AB\n\n\rCD\r\nE", {text("AB"), text(""), text("CD"), text("E")}, true},
        {"trailing spaces before LF dropped", "AB  \nCD", {text("AB"), text("CD")}, true},
        {"LF after a quoted item", "\"A\"\nB\n", {text("A"), text("B")}, true},
        {"spaces and LF CR after a quoted item", "\"A\"  \n\rB", {text("A"), text("B")}, true},
        {"LF inside quotes stays", "\"A\nB\"\nC", {text("A\nB"), text("C")}, true},
        {"LF after a number a space ended", "12 \n34 \n", {number(12), number(34)}, true},
        {"spaces and LF CR after a number", "12   \n\r34", {number(12), number(34)}, true},
        {"blank LF line as number 0", "\n5\n", {number(0), number(5)}, true},
        {"LF ends an item that a TAB and a quote began", "\t\"AB\nC\n", {text("AB"), text("C")}, true},
        {"more after an LF line", "A\nB", {text("A")}, false},

        // the end of the file
        {"0x1A ends the file",
         "AB\x1A"
         "CD\r\n",
         {text("AB")},
         true},
        {"0x1A first",
         "\x1A"
         "AB\r\n",
         {},
         true},
        {"empty file", "", {}, true},
        {"more after a line", "A\r\nB", {text("A")}, false},
        {"only spaces left is not the end", "A\r\n   ", {text("A")}, false},
        {"mixed reads", "\"G.BMP\", 3\r\n-1,X\r\n", {text("G.BMP"), number(3), number(-1), text("X")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the reader and so destroyed after it, which keeps the bytes alive
        // through every read.
        const Bytes file = bytes_of(c.file);
        TextReader reader = text_reader(file);
        do_reads(reader, c.reads);
        EXPECT_EQ(at_end_of_file(reader), c.at_end);
    }
}

TEST(ReadItems, FailsWhenNothingButSpacesRemainsOrTheNumberIsOutOfRange)
{
    struct Case {
        const char* name;
        std::string file;
        // These bring the reader to the place where the next read must fail. For "A\r\n   " that
        // is one text read, leaving only the spaces.
        std::vector<Read> reads;  // succeed first
        bool failing_read_is_number;
    };
    // Spaces alone make a read fail, unlike a blank line, which the other table reads as an empty
    // text or the number 0. The two range rows differ: 1E39 fits a double but exceeds the largest
    // float, about 3.4E38, while 1E400 exceeds a double as well.
    const Case cases[] = {
        {"empty file, text", "", {}, false},
        {"empty file, number", "", {}, true},
        {"only spaces, text", "   ", {}, false},
        {"only spaces, number", "   ", {}, true},
        {"spaces after the last line", "A\r\n   ", {text("A")}, false},
        {"behind 0x1A",
         "AB\x1A"
         "CD",
         {text("AB")},
         false},
        {"beyond single precision", "1E39\r\n", {}, true},
        {"beyond double precision", "1E400\r\n", {}, true},
        {"type mark that does not fit", "5.5%\r\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytes_of(c.file);
        TextReader reader = text_reader(file);
        // Stands outside EXPECT_THROW, so a Failure thrown too early, by a read that should
        // succeed, fails the test instead of passing as the expected one.
        do_reads(reader, c.reads);
        // The same bytes can be tried with either kind of read, as the empty file is. An exception
        // of a type other than Failure, or none, fails the row.
        if (c.failing_read_is_number)
            EXPECT_THROW(input_number_item(reader), Failure);
        else
            EXPECT_THROW(input_text_item(reader), Failure);
    }
}

}  // namespace
}  // namespace pixform
