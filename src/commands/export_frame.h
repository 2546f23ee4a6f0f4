// Exports one frame of an open SLP file as its image bitmap (G), mask bitmap
// (S) and centre file (C), or rejects it with "No Image number". Reads the
// SLP bytes it is given, or reads on in the SLP file it is given; never
// opens or closes the SLP file.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "front/settings.h"
#include "host/host.h"
#include "slp/slp_layout.h"

namespace pixform {

constexpr int32_t CENTER_FLOOR = -2100000000;  // a centre at or below it marks no frame
constexpr int32_t MAX_FRAME_NUMBER = 32767;    // the frames /X reaches: numbers are signed 16-bit
constexpr int32_t MAX_FRAME_SIDE = 32767;      // widths and heights that rows and paddings can carry

// "GTS.SL01.BMP" and friends: characters 4 to 8 of the short name, then the
// frame number in hexadecimal, at least two digits.
std::string frame_stem(const std::string& short_name, int16_t frame);

// An SLP file's bytes in memory as far as they have been read: all of them,
// or the file read on in parts as the frames need its bytes, so that over
// many frames the decoder thread reads the file while the frames before are
// written, and nothing waits for the whole file first. Bytes not yet read
// are never taken for the 0 of bytes past the file's end. The decoder thread
// and the calling thread may both read on: one reads at a time, and each
// sees the bytes the other has read.
class SlpSource {
public:
    // Bytes all in memory already.
    explicit SlpSource(const SlpFile& whole) : data_(whole.data), length_(whole.size), read_(whole.size) {}
    SlpSource(const SlpSource&) = delete;
    SlpSource& operator=(const SlpSource&) = delete;
    // The file that open_found opened, into `image` (file_image_room of its
    // length), nothing of it read yet.
    SlpSource(host::File& file, host::FileImage& image)
        : data_(image.data()), length_(int64_t(image.size())), file_(&file), image_(&image)
    {
    }

    SlpFile bytes() const { return SlpFile{data_, read_.load(std::memory_order_acquire)}; }
    // Whether `part`, bytes() as taken earlier, is the whole file.
    bool holds_all(const SlpFile& part) const { return part.size == length_; }
    // The pages of the file's bytes given back, where the source read them
    // itself, once no thread reads them any more.
    void give_back()
    {
        if (image_ != nullptr) host::give_back_pages(*image_);
    }
    // Reads on until the bytes before `end` are in, or the whole file is. A
    // read that fails is a failure.
    void read_up_to(int64_t end)
    {
        const int64_t read = read_.load(std::memory_order_acquire);
        if (end > read && read < length_) read_on(end);
    }

private:
    void read_on(int64_t end);

    const uint8_t* data_ = nullptr;
    int64_t length_ = 0;
    std::atomic<int64_t> read_{0};  // the bytes before this are in memory
    host::File* file_ = nullptr;
    host::FileImage* image_ = nullptr;
    std::mutex reading_;  // held by the one thread that reads on
};

// Exports frames `first` to `last` in order (none when first > last): for
// each, its three files, or "No Image number". A failure ends the export with
// the frames before it complete and nothing of the frames after it.
void export_frames(SlpSource& source, int32_t first, int32_t last, const std::string& short_name,
                   const Settings& settings);

}  // namespace pixform
