// Fuzz target: the bitmap reader on any bytes. A picture that comes back
// must agree with itself: as many numbers or colours as pixels, a table of
// at most 256 entries that every number falls inside, opaque colours.
// Refusals (the program's Failure) are normal outcomes.
#include <cstdint>
#include <cstdlib>

#include "bmp/bmp_reader.h"
#include "host/failure.h"

namespace {

// Pixel memory stays small, so a run stays fast; the reader refuses more
// before it takes any.
constexpr int64_t MAX_PIXELS = int64_t(1) << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const pixform::Picture p = pixform::read_bmp(data, size, MAX_PIXELS);
        if (p.width < 0 || p.height < 0 || p.width > 32767 || p.height > 32767) std::abort();
        const size_t count = size_t(p.width) * size_t(p.height);
        if (p.table.empty()) {
            if (p.colours.size() != count || !p.numbers.empty()) std::abort();
            for (uint32_t c : p.colours)
                if ((c >> 24) != 0xFF) std::abort();
        } else {
            if (p.numbers.size() != count || !p.colours.empty() || p.table.size() > 256) std::abort();
            for (uint8_t n : p.numbers)
                if (n >= p.table.size()) std::abort();
            if (p.bits_per_pixel > 8) std::abort();
        }
    } catch (const pixform::Failure&) {
    }
    return 0;
}
