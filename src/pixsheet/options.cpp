// Reading pixsheet's command line: exact long option names (no abbreviations,
// no short forms), values in the next argument or after "=", numbers as
// plain decimal digits. A later option overrides an earlier one.
#include "pixsheet/options.h"

namespace pixform::pixsheet {

namespace {

constexpr int64_t MAX_COLUMNS = 32767;  // one frame a column at most
constexpr int64_t MAX_FRAME = 32767;    // the frames /X reaches
constexpr int64_t MAX_PLAYER = 8;

// Names that take a value. parse_options handles the options without one before it looks here. A
// name added here also needs its own branch in take_value, whose last branch takes anything left
// as --output.
const char* const VALUED[] = {"--player", "--columns", "--scale", "--frames", "--background", "--output"};

// Decimal digits only, at most 9 of them, so no value overflows.
bool read_number(const std::string& text, int64_t low, int64_t high, int64_t& value)
{
    // The limit counts digits, leading zeros included: "0000000001" has ten and is refused,
    // although its value is 1.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // A number out of range is still in `value` on false, so callers use it only after true.
    return value >= low && value <= high;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "A-B", or "N" for the one frame N.
bool read_frames(const std::string& text, SheetChoices& sheet)
{
    // The first dash splits. "-5" and "3-" leave an empty half and "1-2-3" leaves "2-3", all of
    // which read_number refuses.
    const size_t dash = text.find('-');
    int64_t a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!read_number(text, 1, MAX_FRAME, a)) return false;
        b = a;
    } else if (!read_number(text.substr(0, dash), 1, MAX_FRAME, a) ||
               !read_number(text.substr(dash + 1), 1, MAX_FRAME, b) || a > b) {
        return false;
    }
    // Stored only once both ends have passed, so a refused range leaves the earlier choice in
    // place.
    sheet.first_frame = int32_t(a);
    sheet.last_frame = int32_t(b);
    return true;
}

bool read_background(const std::string& text, SheetChoices& sheet)
{
    if (text == "none") {
        sheet.background = false;
        return true;
    }
    if (text.size() != 6) return false;
    for (int k = 0; k < 3; ++k) {
        // Two digits a channel: in "FF8000", k = 1 reads '8' and '0', which gives 8 * 16 + 0 =
        // 128.
        const int high = hex_digit(text[size_t(2 * k)]), low = hex_digit(text[size_t(2 * k + 1)]);
        // Channels before the bad digit are already overwritten. That does no harm, because the
        // error ends the run before a sheet is drawn.
        if (high < 0 || low < 0) return false;
        sheet.background_rgb[k] = uint8_t(high * 16 + low);
    }
    sheet.background = true;
    return true;
}

// One option with its value; the error for a value it does not take.
std::string take_value(const std::string& name, const std::string& value, Options& o)
{
    int64_t n = 0;
    if (name == "--player") {
        if (!read_number(value, 0, MAX_PLAYER, n)) return "--player takes a player number from 0 to 8";
        o.sheet.player = int(n);
    } else if (name == "--columns") {
        if (!read_number(value, 1, MAX_COLUMNS, n)) return "--columns takes a number from 1 to 32767";
        o.sheet.columns = int32_t(n);
    } else if (name == "--scale") {
        if (!read_number(value, 1, MAX_SHEET_SCALE, n)) return "--scale takes a number from 1 to 8";
        o.sheet.scale = int32_t(n);
    } else if (name == "--frames") {
        if (!read_frames(value, o.sheet))
            return "--frames takes A-B, frame numbers from 1 to 32767 with A not above B";
    } else if (name == "--background") {
        if (!read_background(value, o.sheet))
            return "--background takes RRGGBB (six hexadecimal digits) or none";
    } else {  // --output
        if (value.empty()) return "option '--output' needs a file name";
        o.output = value;
    }
    return "";
}

}  // namespace

Options parse_options(const std::vector<std::string>& arguments)
{
    Options o;
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        std::string error;
        // Tested first, so after "--" even "--help" is a file name. An empty argument counts as a
        // name as well.
        if (options_ended || a.size() < 2 || a[0] != '-') {  // "-" alone is a name too
            o.files.push_back(a);
        } else if (a == "--") {
            options_ended = true;
        } else if (a == "--hotspot") {
            o.sheet.hotspot = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            // Only the first "=" splits: "--output=a=b.PNG" names a=b.PNG. Without one, `equals`
            // is npos and substr takes the whole argument.
            const size_t equals = a.find('=');
            const std::string name = a.substr(0, equals);
            bool valued = false;
            for (const char* v : VALUED) valued = valued || name == v;
            if (!valued) {
                // "--hotspot=1" ends here too, since options without a value are compared as whole
                // arguments.
                error = "unknown option '" + a + "'";
            } else if (equals != std::string::npos) {
                error = take_value(name, a.substr(equals + 1), o);
            } else if (i + 1 == arguments.size()) {
                error = "option '" + name + "' needs a value";
            } else {
                // The next argument is the value whatever it looks like: "--output --help" names a
                // file "--help". Stepping i past it keeps it from being read again as an option or
                // a file.
                error = take_value(name, arguments[++i], o);
            }
        }
        // The first error is the one reported; the walk goes on, but later errors are dropped.
        if (!error.empty() && o.error.empty()) o.error = error;
    }
    // --help and --version need no file, so they skip these checks. A wrong option anywhere on the
    // line still counts as an error beside them.
    if (o.error.empty() && !o.help && !o.version) {
        if (o.files.empty())
            o.error = "no SLP file named";
        else if (!o.output.empty() && o.files.size() > 1)
            o.error = "--output names one PNG file, for one SLP file only";
    }
    return o;
}

}  // namespace pixform::pixsheet
