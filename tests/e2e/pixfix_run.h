// Running the built pixfix in a test folder, and the bitmap it must write,
// built field by field. PIXFIX_TEST_BINARY names another build (pixfix.exe)
// and PIXFORM_TEST_RUNNER a program that starts it (wine), as for pixform.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {

inline bool under_runner()
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    return runner != nullptr && *runner != '\0';
}

// Standard output and standard error apart, and the exit status.
inline RunResult run_pixfix(const std::string& folder, const std::vector<std::string>& args)
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    const char* binary = std::getenv("PIXFIX_TEST_BINARY");
    std::vector<std::string> argv;
    if (under_runner()) argv.push_back(runner);
    argv.push_back(binary && *binary ? binary : PIXFIX_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command_with_errors(folder, argv);
}

// A frame bitmap as /X writes it: the 1078-byte header with the game
// palette, then the rows (hex, top row first) stored bottom row first, each
// padded with 0 to a multiple of 4 bytes.
inline ByteString frame_bitmap(int32_t width, const std::vector<std::string>& rows)
{
    auto le32 = [](int64_t value) {
        const uint32_t v = uint32_t(value);
        return ByteString{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto append = [](ByteString& to, const ByteString& bytes) {
        to.insert(to.end(), bytes.begin(), bytes.end());
    };
    const int64_t stride = (width + 3) / 4 * 4;
    const int64_t data_size = stride * int64_t(rows.size());
    ByteString bmp = hex("42 4D");                                        // +0 signature
    append(bmp, le32(1078 + data_size));                                  // +2 file size
    append(bmp, hex("00 00 00 00"));                                      // +6 reserved
    append(bmp, hex("36 04 00 00"));                                      // +10 pixel data at 1078
    append(bmp, hex("28 00 00 00"));                                      // +14 information header size
    append(bmp, le32(width));                                             // +18 width
    append(bmp, le32(int64_t(rows.size())));                              // +22 height, bottom row first
    append(bmp, hex("01 00 08 00"));                                      // +26 one plane, +28 8 bits
    append(bmp, hex("00 00 00 00"));                                      // +30 no compression
    append(bmp, le32(data_size));                                         // +34 pixel data size
    append(bmp, hex("12 0B 00 00 12 0B 00 00 00 01 00 00 00 01 00 00"));  // +38 resolution, +46 colours
    append(bmp, game_palette());                                          // +54 palette
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        ByteString bytes = hex(*row);
        bytes.resize(size_t(stride), 0);
        append(bmp, bytes);
    }
    return bmp;
}

}  // namespace pixform::test
