// The item readers. Reading past the end of the text fails the run.
#include "text/read_items.h"

#include <cstring>

#include "host/failure.h"
#include "text/numbers.h"

namespace pixform {

namespace {

constexpr uint8_t CR = 13, LF = 10, QUOTE = 34, COMMA = ',', SPACE = ' ', TAB = 9;

bool more(const TextReader& r) { return r.pos < r.end; }

void skip_spaces(TextReader& r)
{
    while (more(r) && r.data[r.pos] == SPACE) ++r.pos;
}

// A line end starts at a CR, or at an LF that does not directly follow a CR
// in the file (files written on today's systems end their lines with LF
// alone); a CR directly behind such an LF, like an LF directly behind a CR,
// belongs to the same line end. Consumes it when one starts at the reader's
// position.
bool follows_cr(const TextReader& r) { return r.pos > 0 && r.data[r.pos - 1] == CR; }

bool take_line_end(TextReader& r)
{
    const uint8_t b = r.data[r.pos];
    if (b != CR && (b != LF || follows_cr(r))) return false;
    ++r.pos;
    if (more(r) && r.data[r.pos] == (b == CR ? LF : CR)) ++r.pos;
    return true;
}

// After a quoted item or a number item ended by a space: the separator that
// follows it, if any, is consumed.
void finish_item(TextReader& r)
{
    skip_spaces(r);
    if (!more(r)) return;
    if (r.data[r.pos] == COMMA)
        ++r.pos;
    else
        take_line_end(r);
}

// Collects one unquoted item; `number` selects the number item's rules.
std::string collect(TextReader& r, bool number)
{
    std::string item;
    while (more(r)) {
        uint8_t b = r.data[r.pos];
        if (take_line_end(r)) return item;
        if (b == COMMA) {
            ++r.pos;
            return item;
        }
        if (b == SPACE && number) {
            finish_item(r);
            return item;
        }
        ++r.pos;
        if (b == LF) {
            // An LF right behind a CR ends nothing: a text item drops it, a
            // number item holds it, and a CR directly behind it is dropped.
            if (number) item += char(b);
            if (more(r) && r.data[r.pos] == CR) ++r.pos;
        } else if (b != 0) {
            item += char(b);
        }
    }
    return item;
}

void start_item(TextReader& r)
{
    skip_spaces(r);
    if (!more(r)) fail("read past the end of the file");
}

}  // namespace

TextReader text_reader(const Bytes& bytes)
{
    TextReader r;
    r.data = bytes.data();
    const void* stop = bytes.empty() ? nullptr : std::memchr(bytes.data(), END_OF_TEXT, bytes.size());
    r.end = stop ? size_t(static_cast<const uint8_t*>(stop) - bytes.data()) : bytes.size();
    return r;
}

std::string input_text_item(TextReader& r)
{
    start_item(r);
    if (r.data[r.pos] == QUOTE) {
        ++r.pos;
        std::string item;
        while (more(r) && r.data[r.pos] != QUOTE) {
            if (r.data[r.pos] != 0) item += char(r.data[r.pos]);
            ++r.pos;
        }
        if (more(r)) ++r.pos;  // the closing quotation mark
        finish_item(r);
        return item;
    }
    std::string item = collect(r, false);
    size_t first = 0;
    while (first < item.size() && item[first] == char(TAB)) ++first;
    if (first < item.size() && item[first] == char(QUOTE)) {
        size_t close = item.find(char(QUOTE), first + 1);
        if (close != std::string::npos) return item.substr(first + 1, close - first - 1);
        item = item.substr(first + 1);
        first = 0;
    }
    size_t last = item.size();
    while (last > first && item[last - 1] == char(SPACE)) --last;
    return item.substr(first, last - first);
}

float input_number_item(TextReader& r)
{
    start_item(r);
    return to_single(parse_number(collect(r, true)));
}

bool at_end_of_file(const TextReader& r) { return !more(r); }

}  // namespace pixform
