// Host-independent pieces of the host layer: ASCII case folding and the
// wildcard match used by the directory listing.
#include "host/host.h"

namespace pixform::host {

static uint8_t upper_byte(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 32) : b; }

std::string ascii_upper(const std::string& text)
{
    std::string out(text);
    for (char& c : out) c = char(upper_byte(uint8_t(c)));
    return out;
}

// Greedy match with one back-track point: the last "*" seen. Linear in
// practice and never exponential, whatever the pattern.
bool wildcard_match(const std::string& pattern, const std::string& name)
{
    size_t p = 0, n = 0;
    size_t star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || upper_byte(uint8_t(pattern[p])) == upper_byte(uint8_t(name[n])))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        File dropped(handle_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

}  // namespace pixform::host
