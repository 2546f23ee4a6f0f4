// Host-independent pieces of the host layer: ASCII case folding, the
// wildcard match and the sort order of the directory listing, and the UTF-8 /
// UTF-16 conversion of names for hosts whose system names are UTF-16, and
// the whole-file read made of each host's read in parts. No system call of
// its own.
#include <algorithm>
#include <utility>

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

void sort_listing(std::vector<std::string>& names)
{
    // Each name is upper-cased once, not at every comparison: a folder that
    // /X filled may hold tens of thousands of frame files.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        std::string upper = ascii_upper(name);
        keyed.emplace_back(std::move(upper), std::move(name));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;  // names equal but for case
    });
    names.clear();
    for (auto& entry : keyed) names.push_back(std::move(entry.second));
}

namespace {
std::string staged_prefix = ".pixfix-";
}  // namespace

void name_staged_files(const char* program) { staged_prefix = std::string(".") + program + "-"; }

const std::string& staged_file_prefix() { return staged_prefix; }

bool utf8_to_utf16(const std::string& text, std::u16string& wide)
{
    wide.clear();
    wide.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        if (lead < 0x80) {
            wide.push_back(char16_t(lead));
            ++i;
            continue;
        }
        // The length of the sequence and the smallest value it may carry:
        // a value that fits a shorter sequence is an overlong form.
        size_t length;
        uint32_t value, smallest;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1Fu, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0Fu, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07u, smallest = 0x10000;
        } else {
            return false;  // a continuation byte, 0xC0, 0xC1 or 0xF5 and above
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        if (value < 0x10000) {
            wide.push_back(char16_t(value));
        } else {
            value -= 0x10000;
            wide.push_back(char16_t(0xD800 + (value >> 10)));
            wide.push_back(char16_t(0xDC00 + (value & 0x3FF)));
        }
        i += length;
    }
    return true;
}

std::string utf16_to_utf8(const std::u16string& wide)
{
    std::string text;
    text.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t value = wide[i];
        const bool pair = value >= 0xD800 && value <= 0xDBFF && i + 1 < wide.size() &&
                          wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (pair) value = 0x10000 + ((value - 0xD800) << 10) + (wide[++i] - 0xDC00u);
        if (value < 0x80) {
            text += char(value);
        } else if (value < 0x800) {
            text += char(0xC0 | (value >> 6));
            text += char(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {  // an unpaired surrogate lands here too
            text += char(0xE0 | (value >> 12));
            text += char(0x80 | ((value >> 6) & 0x3F));
            text += char(0x80 | (value & 0x3F));
        } else {
            text += char(0xF0 | (value >> 18));
            text += char(0x80 | ((value >> 12) & 0x3F));
            text += char(0x80 | ((value >> 6) & 0x3F));
            text += char(0x80 | (value & 0x3F));
        }
    }
    return text;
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

FileImage read_file_image(File& file, int64_t length)
{
    FileImage image = file_image_room(length);
    read_image_part(file, image, 0, image.size());
    return image;
}

}  // namespace pixform::host
