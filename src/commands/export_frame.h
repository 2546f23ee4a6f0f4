// Exports one frame of an open SLP file as its image bitmap (G), mask bitmap
// (S) and centre file (C), or rejects it with "No Image number". Reads the
// SLP bytes it is given, or reads on in the SLP file it is given; never
// opens or closes the SLP file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
// or the file read in parts of READ_PART bytes as the frames need them, so
// that over many frames the decoder thread reads the file while the frames
// before are written, and one large frame's bottom rows, stored last, are
// decoded before the rest of the file is in. Bytes not yet read are never
// taken for the 0 of bytes past the file's end: a view of the bytes ends
// where the bytes read end. The decoder thread and the calling thread may
// both read: one reads at a time, and each sees the bytes the other has
// read.
class SlpSource {
public:
    static constexpr int64_t READ_PART = int64_t(128) << 10;

    // Bytes all in memory already.
    explicit SlpSource(const SlpFile& whole) : data_(whole.data), length_(whole.size), whole_(true) {}
    SlpSource(const SlpSource&) = delete;
    SlpSource& operator=(const SlpSource&) = delete;
    // The file that open_found opened, into `image` (file_image_room of its
    // length), nothing of it read yet.
    SlpSource(host::File& file, host::FileImage& image);

    // The bytes from the file's start as far as they have been read.
    SlpFile bytes() const { return bytes_from(0); }
    // The bytes to read from `offset` on: as far as the bytes read from
    // there go on (to `offset` itself where its part is not read yet), and
    // all of them from a part read to the file's end.
    SlpFile bytes_from(int64_t offset) const;
    // Whether `part`, a view taken earlier, is the whole file.
    bool holds_all(const SlpFile& part) const { return part.size == length_; }
    // Whether the bytes from `from` up to `to` are in already. Reads nothing.
    bool holds(int64_t from, int64_t to) const;
    // The pages of the file's bytes given back, where the source read them
    // itself, once no thread reads them any more.
    void give_back()
    {
        if (image_ != nullptr) host::give_back_pages(*image_);
    }
    // Reads in the parts that hold the bytes from `from` up to `to` (those
    // in the file). A read that fails is a failure.
    void read_span(int64_t from, int64_t to)
    {
        if (!whole_.load(std::memory_order_acquire) && !holds(from, to)) read_parts(from, to);
    }
    // Reads on until the bytes before `end` are in, or the whole file is.
    void read_up_to(int64_t end) { read_span(0, end); }

private:
    void read_parts(int64_t from, int64_t to);
    bool part_read(int64_t part) const
    {
        return parts_read_[size_t(part)].load(std::memory_order_acquire) != 0;
    }

    const uint8_t* data_ = nullptr;
    int64_t length_ = 0;
    std::atomic<bool> whole_{false};
    // The bytes from the start up to here are in memory, and the next part is not.
    std::atomic<int64_t> front_{0};
    int64_t parts_ = 0;
    std::unique_ptr<std::atomic<uint8_t>[]> parts_read_;  // 1: the part is in memory
    int64_t parts_in_ = 0;                                // read so far, under `reading_`
    host::File* file_ = nullptr;
    host::FileImage* image_ = nullptr;
    std::mutex reading_;  // held by the one thread that reads
};

// Exports frames `first` to `last` in order (none when first > last): for
// each, its three files, or "No Image number". A failure ends the export with
// the frames before it complete and nothing of the frames after it.
void export_frames(SlpSource& source, int32_t first, int32_t last, const std::string& short_name,
                   const Settings& settings);

}  // namespace pixform
