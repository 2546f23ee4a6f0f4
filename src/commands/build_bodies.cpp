// Frame bodies. A frame's block (outline table, command-offset table, row
// commands) is made in memory and written at once; should a row fail, what
// had been made of the block up to that row is written, as if the tables and
// rows had been written entry by entry. The next frames' bitmaps are read
// and their blocks made on two more threads while the current frame's turn
// comes; messages, failures and writes still come in frame order.
#include "commands/build_bodies.h"

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "bmp/bmp_template.h"
#include "host/failure.h"
#include "slp/encode_row.h"
#include "slp/slp_layout.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const FINISHED = "Finished Processing";

constexpr int64_t MAX_FRAME_SIDE = 32767;

// One frame's block in `bytes`: the outline table, the command-offset table,
// then the rows' command bytes, written with one write. The buffer is the
// caller's and kept from frame to frame.
struct FrameBlock {
    host::File& file;
    int64_t start;  // B, where the block begins
    int64_t height;
    Bytes& bytes;
    int64_t rows_done = 0;     // rows whose table entries are made
    size_t commands_done = 0;  // command bytes of whole rows
    bool written = false;

    // `buffer` holds the block as made so far (the tables first).
    FrameBlock(host::File& f, int64_t b, int64_t h, Bytes& buffer)
        : file(f), start(b), height(h), bytes(buffer)
    {
    }
    FrameBlock(const FrameBlock&) = delete;
    FrameBlock& operator=(const FrameBlock&) = delete;
    ~FrameBlock()
    {
        if (written) return;
        host::write_at_quietly(file, start, bytes.data(), size_t(4 * rows_done));
        host::write_at_quietly(file, start + 4 * height, bytes.data() + 4 * height, size_t(4 * rows_done));
        host::write_at_quietly(file, start + 8 * height, bytes.data() + 8 * height, commands_done);
    }
    uint8_t* tables() { return bytes.data(); }
    int64_t end() const { return start + int64_t(bytes.size()); }
    void write()
    {
        written = true;
        host::write_at(file, start, bytes.data(), bytes.size());
    }
};

// The stored row that holds frame row j (1 is the top row), located from the
// end of the file.
const uint8_t* stored_row(const Bytes& bitmap, const ImageEntry& image, int64_t height, int64_t stride,
                          int64_t j)
{
    const int64_t from_end = image.top_down ? height - j + 1 : j;
    const int64_t offset = int64_t(bitmap.size()) - from_end * stride;
    if (offset < 0) fail("bitmap shorter than its rows");
    return bitmap.data() + offset;
}

}  // namespace

std::string mask_file_name(const std::string& image_name)
{
    const std::pair<std::string, std::string> parts = split_folder(image_name);
    return parts.first + "S" + (parts.second.empty() ? std::string() : parts.second.substr(1));
}

namespace {

constexpr size_t FRAMES_AHEAD = 4;                  // frames read and made before their turn
constexpr int64_t AHEAD_BYTES = int64_t(64) << 20;  // bitmap bytes held for them at most
constexpr int BLOCK_MAKERS = 2;                     // threads that make blocks

// One frame read and made before its turn: its two bitmaps, or what stopped
// the reading, then its block with the rows' offsets counted from the
// block's start, or what stopped the rows and how far they got.
struct Slot {
    Bytes pixels, mask, block;  // storage kept from frame to frame
    bool mask_missing = false;
    std::exception_ptr read_failure;
    std::vector<int64_t> row_starts;  // row j's commands at block start + row_starts[j - 1]
    int64_t rows_done = 0;
    size_t commands_done = 0;
    std::exception_ptr make_failure;
    bool made = false;
};

void read_inputs(const ImageEntry& image, Slot& slot)
{
    slot.mask_missing = false;
    slot.read_failure = nullptr;
    try {
        const std::string mask_name = mask_file_name(image.name);
        if (!file_found(mask_name)) {
            slot.mask_missing = true;
            return;
        }
        host::read_file_into(image.name, slot.pixels);
        host::read_file_into(mask_name, slot.mask);
    } catch (...) {
        slot.read_failure = std::current_exception();  // raised in the frame's turn
    }
}

// The rows of a frame of width w and height h, encoded as a frame-by-frame
// run does it, with the offsets counted from the block's start.
void make_block(const ImageEntry& image, int32_t w, int64_t h, Slot& slot)
{
    slot.block.assign(size_t(8 * h), 0);
    slot.row_starts.assign(size_t(h), 0);
    slot.rows_done = 0;
    slot.commands_done = 0;
    slot.make_failure = nullptr;
    try {
        const int64_t stride = row_stride(w);
        for (int64_t j = 1; j <= h; ++j) {
            const uint8_t* pixel_row = stored_row(slot.pixels, image, h, stride, j);
            const uint8_t* mask_row = stored_row(slot.mask, image, h, stride, j);
            const OutlineEntry outline = scan_outline(mask_row, w);
            uint8_t* entry = slot.block.data() + 4 * (j - 1);
            put_i16le(entry + 0, outline.left_padding);
            put_i16le(entry + 2, outline.right_padding);
            slot.row_starts[size_t(j - 1)] = int64_t(slot.block.size());
            slot.rows_done = j;  // the tables' entries for row j are made
            encode_row(pixel_row, mask_row, w, outline, slot.block);
            slot.commands_done = slot.block.size() - size_t(8 * h);
        }
    } catch (...) {
        slot.make_failure = std::current_exception();  // raised in the frame's turn
    }
}

bool sizes_fit(int32_t w, int64_t h) { return w >= 0 && h <= MAX_FRAME_SIDE; }

// Threads that make the blocks of frames whose bitmaps are read. Without
// them (or without a thread to be had) a block is made when it is asked for.
class BlockMakers {
public:
    explicit BlockMakers(int count)
    {
        try {
            for (int i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    BlockMakers(const BlockMakers&) = delete;
    BlockMakers& operator=(const BlockMakers&) = delete;
    ~BlockMakers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void ask(const ImageEntry& image, int32_t w, int64_t h, Slot& slot)
    {
        if (threads_.empty()) {
            make_block(image, w, h, slot);
            slot.made = true;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        slot.made = false;
        jobs_.push_back(Job{&image, w, h, &slot});
        changed_.notify_all();
    }

    void wait(Slot& slot)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return slot.made; });
    }

private:
    struct Job {
        const ImageEntry* image;
        int32_t w;
        int64_t h;
        Slot* slot;
    };

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            if (stopping_) return;
            const Job job = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            make_block(*job.image, job.w, job.h, *job.slot);
            lock.lock();
            job.slot->made = true;
            changed_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
};

// An input named like an SLP file could be the output file itself, which
// must then be read only in its frame's turn, after the blocks before it.
bool may_read_output(const ImageList& images)
{
    for (const ImageEntry& image : images) {
        const std::string& name = image.name;
        if (name.size() >= 4 && host::ascii_upper(name.substr(name.size() - 4)) == ".SLP") return true;
    }
    return false;
}

int32_t frame_width(const ImageEntry& image) { return round_to_int16(image.width); }
int64_t frame_height(const ImageEntry& image) { return round_to_int32(image.height); }

// The frame's width and height as its turn rounds them, when both lie in 0
// to 32767; read without failing, so that a frame out of range fails only in
// its turn, after the frames before it.
bool sizes_ahead(const ImageEntry& image, int32_t& w, int64_t& h)
{
    const double rw = std::nearbyint(double(image.width));
    const double rh = std::nearbyint(double(image.height));
    if (!(rw >= 0 && rw <= double(MAX_FRAME_SIDE) && rh >= 0 && rh <= double(MAX_FRAME_SIDE))) return false;
    w = int32_t(rw);
    h = int64_t(rh);
    return true;
}

int64_t bitmap_bytes(const ImageEntry& image)
{
    int32_t w = 0;
    int64_t h = 0;
    return sizes_ahead(image, w, h) ? 2 * (int64_t(BMP_HEADER_SIZE) + row_stride(w) * h) : 0;
}

}  // namespace

void write_frame_bodies(BuildOutput& out, const ImageList& images, const Settings& settings)
{
    int64_t block_start = SLP_HEADER_SIZE + FRAME_RECORD_SIZE * int64_t(images.size());
    const size_t ahead = may_read_output(images) ? 1 : FRAMES_AHEAD;
    std::vector<Slot> slots(ahead);
    BlockMakers makers(ahead > 1 ? BLOCK_MAKERS : 0);
    size_t next_read = 0;     // the first frame not yet read
    int64_t bytes_ahead = 0;  // bitmap bytes of the frames read before their turn
    for (size_t i = 0; i < images.size(); ++i) {
        // Read the frames up to FRAMES_AHEAD ahead, as far as AHEAD_BYTES allow.
        while (next_read < images.size() && next_read < i + ahead &&
               (next_read == i || bytes_ahead + bitmap_bytes(images[next_read]) <= AHEAD_BYTES)) {
            const ImageEntry& image = images[next_read];
            Slot& slot = slots[next_read % ahead];
            read_inputs(image, slot);
            int32_t w = 0;
            int64_t h = 0;
            if (!slot.mask_missing && !slot.read_failure && sizes_ahead(image, w, h))
                makers.ask(image, w, h, slot);
            else
                slot.made = true;  // the turn stops before the block
            bytes_ahead += bitmap_bytes(image);
            ++next_read;
        }

        const ImageEntry& image = images[i];
        const int64_t n = int64_t(i) + 1;
        Slot& slot = slots[i % ahead];
        makers.wait(slot);
        bytes_ahead -= bitmap_bytes(image);
        if (slot.mask_missing) refuse_not_found(mask_file_name(image.name));
        if (slot.read_failure) std::rethrow_exception(slot.read_failure);

        const int32_t w = frame_width(image);
        const int64_t h = frame_height(image);
        if (!sizes_fit(w, h)) fail("bitmap size outside 0 to 32767");
        if (block_start + 8 * h > INT32_MAX) fail("SLP file too large");

        uint8_t offsets[8];
        put_i32le(offsets + 0, int32_t(block_start + 4 * h));  // +0 command_table_offset
        put_i32le(offsets + 4, int32_t(block_start));          // +4 outline_table_offset
        host::write_at(out.file, FRAME_RECORD_SIZE * n, offsets, sizeof offsets);

        // The rows' offsets become absolute row by row, as far as the rows
        // were made; a failure leaves the block as a frame-by-frame run does.
        FrameBlock block(out.file, block_start, h, slot.block);
        for (int64_t j = 1; j <= slot.rows_done; ++j) {
            const int64_t row_start = block_start + slot.row_starts[size_t(j - 1)];
            if (row_start > INT32_MAX) {
                block.commands_done = size_t(slot.row_starts[size_t(j - 1)] - 8 * h);
                fail("SLP file too large");
            }
            put_i32le(slot.block.data() + 4 * h + 4 * (j - 1), int32_t(row_start));
            block.rows_done = j;
        }
        block.commands_done = slot.commands_done;
        if (slot.make_failure) std::rethrow_exception(slot.make_failure);
        if (block.end() > INT32_MAX) fail("SLP file too large");
        block.write();
        block_start = block.end();
    }
    host::close_file(out.file);
    if (!settings.silent) print_text(console(), FINISHED, end_line);
}

}  // namespace pixform
