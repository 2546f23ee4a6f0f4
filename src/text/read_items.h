// Reading text files item by item: text items (ended by a comma or a line
// end, or quoted) and number items (also ended by a space). The file's end is
// its physical end or its first 0x1A byte, whichever comes first. Works on
// bytes already in memory; opens no file.
#pragma once

#include <cstddef>
#include <string>

#include "host/bytes.h"

namespace pixform {

constexpr uint8_t END_OF_TEXT = 0x1A;

struct TextReader {
    const uint8_t* data = nullptr;
    size_t end = 0;  // position of the first 0x1A, or the length
    size_t pos = 0;
};

TextReader text_reader(const Bytes& bytes);

std::string input_text_item(TextReader& reader);
float input_number_item(TextReader& reader);
bool at_end_of_file(const TextReader& reader);

}  // namespace pixform
