// Fuzz target: text file bytes, read item by item as list files and centre
// files are read. Each item must consume input, so the loop always ends; the
// numbers read are rounded as the frame table rounds them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/failure.h"
#include "text/numbers.h"
#include "text/read_items.h"

namespace {

void read_all(const pixform::Bytes& bytes)
{
    pixform::TextReader reader = pixform::text_reader(bytes);
    if (reader.end > bytes.size()) std::abort();
    unsigned step = 0;
    while (!pixform::at_end_of_file(reader)) {
        const size_t before = reader.pos;
        // The byte at the start of the item picks the reader, so one input
        // mixes text and number items.
        if ((bytes[reader.pos] ^ step++) & 1) {
            const std::string item = pixform::input_text_item(reader);
            if (item.size() > bytes.size()) std::abort();
        } else {
            const float value = pixform::input_number_item(reader);
            pixform::round_to_int32(double(value));
        }
        if (reader.pos <= before || reader.pos > reader.end) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const pixform::Bytes bytes(data, data + size);
    try {
        read_all(bytes);
    } catch (const pixform::Failure&) {
    }
    try {
        const double value = pixform::parse_number(std::string(bytes.begin(), bytes.end()));
        pixform::round_to_int16(value);
        pixform::to_single(value);
    } catch (const pixform::Failure&) {
    }
    return 0;
}
