// Reading pixfix's command line: exact long option names (no abbreviations,
// no short forms), values in the next argument or after "=".
#include "pixfix/options.h"

namespace pixform::pixfix {

// Makes one pass from left to right and goes on after a mistake; `error` is set only while it is
// empty, so the first mistake found is the one kept.
Options parse_options(const std::vector<std::string>& arguments)
{
    Options o;
    bool mask = false, image = false, options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // The size test comes before a[0], so an empty argument counts as a file too; once options
        // have ended, a second "--" is also a file.
        if (options_ended || a.size() < 2 || a[0] != '-') {  // "-" alone is a name too
            o.files.push_back(a);
        } else if (a == "--") {
            options_ended = true;
        } else if (a == "--mask") {
            mask = true;
        } else if (a == "--image") {
            image = true;
        } else if (a == "--dry-run") {
            o.dry_run = true;
        } else if (a == "--grow-mask") {
            o.grow_mask = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--palette") {
            if (i + 1 == arguments.size()) {
                if (o.error.empty()) o.error = "option '--palette' needs a file name";
            } else {
                // Takes the next argument whatever it looks like and steps past it: in "--palette
                // --quiet" the file is "--quiet" and `quiet` stays false.
                o.palette_file = arguments[++i];
                if (o.palette_file.empty() && o.error.empty())
                    o.error = "option '--palette' needs a file name";
            }
        } else if (a.compare(0, 10, "--palette=") == 0) {
            // Cuts off the 10 characters of "--palette=" and keeps the rest, so "--palette=a=b"
            // gives "a=b".
            o.palette_file = a.substr(10);
            if (o.palette_file.empty() && o.error.empty()) o.error = "option '--palette' needs a file name";
        } else if (o.error.empty()) {
            o.error = "unknown option '" + a + "'";
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (mask && image && o.error.empty()) o.error = "--mask and --image exclude each other";
    if (mask) o.kind = KindChoice::MASK;
    if (image) o.kind = KindChoice::IMAGE;
    if (o.files.empty() && o.error.empty() && !o.help && !o.version) o.error = "no file named";
    return o;
}

}  // namespace pixform::pixfix
