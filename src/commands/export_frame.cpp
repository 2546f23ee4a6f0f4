// Frame export. Each row is decoded straight into the bitmaps' output
// buffers, which are written in large pieces; a frame of ordinary size is
// one write per file. A run of frames decodes the next frame on a second
// thread while this one makes and writes the files of the current frame.
#include "commands/export_frame.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "bmp/bmp_template.h"
#include "host/failure.h"
#include "host/host.h"
#include "slp/decode_row.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const NO_IMAGE_NUMBER = "No Image number";

constexpr int32_t MAX_FRAME_SIDE = 32767;     // widths and heights that rows and paddings can carry
constexpr size_t FLUSH_AT = size_t(1) << 20;  // bytes gathered before a write

// One bitmap being written: its file and the bytes not yet written. A
// failure halfway leaves in the file what had been made up to that row.
struct BitmapOut {
    host::File file;
    uint8_t* data;
    size_t size = 0;
    int64_t written = 0;  // bytes already in the file
    bool active = false;
    bool done = false;

    explicit BitmapOut(uint8_t* buffer) : data(buffer) {}
    BitmapOut(const BitmapOut&) = delete;
    BitmapOut& operator=(const BitmapOut&) = delete;
    ~BitmapOut()
    {
        if (active && !done) host::write_at_quietly(file, written, data, size);
    }

    void start(const std::string& name, int32_t width, int32_t height)
    {
        file = host::create_file(name);
        active = true;
        std::memcpy(data, bmp_template(), BMP_HEADER_SIZE);
        put_i32le(data + BMP_WIDTH_AT, width);
        put_i32le(data + BMP_HEIGHT_AT, height);
        size = BMP_HEADER_SIZE;
    }

    uint8_t* tail() { return data + size; }

    void flush()
    {
        if (!active) return;
        host::write_at(file, written, data, size);
        written += int64_t(size);
        size = 0;
    }

    void finish()
    {
        if (!active) return;
        const int64_t total = written + int64_t(size);
        uint8_t sizes[4];
        if (written == 0) {  // still all in memory: set the sizes before the one write
            put_u32le(data + BMP_FILE_SIZE_AT, uint32_t(total));
            put_u32le(data + BMP_IMAGE_SIZE_AT, uint32_t(total - int64_t(BMP_HEADER_SIZE)));
            flush();
        } else {
            flush();
            put_u32le(sizes, uint32_t(total));
            host::write_at(file, BMP_FILE_SIZE_AT, sizes, 4);
            put_u32le(sizes, uint32_t(total - int64_t(BMP_HEADER_SIZE)));
            host::write_at(file, BMP_IMAGE_SIZE_AT, sizes, 4);
        }
        done = true;
        host::close_file(file);
    }
};

// Sets of the two bitmaps' buffers (one being written while the next frames
// are decoded into the others), made when first used and kept for the run,
// so that a run of many frames allocates them and faults their pages in
// once.
constexpr int BUFFER_SETS = 3;

uint8_t* bitmap_buffer(int set, int which)
{
    static std::unique_ptr<uint8_t[]> buffers[BUFFER_SETS][2];
    std::unique_ptr<uint8_t[]>& buffer = buffers[set][which];
    if (!buffer) buffer.reset(new uint8_t[FLUSH_AT + MAX_ROW_BYTES + 4]);
    return buffer.get();
}

bool is_rejected(const FrameRecord& record)
{
    return record.center_x <= CENTER_FLOOR || record.center_y <= CENTER_FLOOR;
}

bool is_out_of_range(const FrameRecord& record)
{
    return record.width < 0 || record.width > MAX_FRAME_SIDE || record.height < 0 ||
           record.height > MAX_FRAME_SIDE;
}

// Decodes rows from `row` down to 0 behind what the buffers hold, each padded
// to a multiple of four bytes, and stops early behind the row that fills
// FLUSH_AT bytes. Sizes and `row` follow every whole row, so a failure leaves
// them at the rows made.
void decode_rows(const SlpFile& file, const FrameRecord& record, int player, BitmapOut& image,
                 BitmapOut& mask, int64_t& row)
{
    while (row >= 0) {
        const OutlineEntry outline = read_outline_entry(file, record, row);
        const int32_t command_offset = read_command_offset(file, record, row);
        size_t length =
            decode_row(file, command_offset, outline, record.width, player, image.tail(), mask.tail());
        while (length % 4 != 0) {
            image.tail()[length] = 0;
            mask.tail()[length] = 0;
            ++length;
        }
        image.size += length;
        mask.size += length;
        --row;
        if (image.size >= FLUSH_AT) return;
    }
}

// A frame decoded ahead into one set of buffers: the rows above `row` are
// made, and `failure` is what stopped the decoder at `row`, if anything did.
struct Decoded {
    bool prepared = false;  // false: the frame is left wholly to export_one
    int set = 0;
    size_t size = 0;
    int64_t row = -1;
    const char* failure = nullptr;
};

Decoded decode_ahead(const SlpFile& file, int16_t frame, int player, int set)
{
    Decoded d;
    d.set = set;
    const FrameRecord record = read_frame_record(file, frame);
    if (is_rejected(record) || is_out_of_range(record)) return d;
    BitmapOut image(bitmap_buffer(set, 0)), mask(bitmap_buffer(set, 1));  // never started: no files
    image.size = mask.size = BMP_HEADER_SIZE;
    d.prepared = true;
    d.row = int64_t(record.height) - 1;
    try {
        decode_rows(file, record, player, image, mask, d.row);
    } catch (const Failure& failure) {
        // Raised again by export_one once the frame's files exist, where a
        // frame decoded in place meets it.
        d.failure = failure.what;
    }
    d.size = image.size;
    return d;
}

// The second thread: decodes the requested frames in the order asked, each
// into its own set of buffers. Decoding only reads the SLP bytes in memory;
// every file is made by the calling thread.
class DecoderThread {
public:
    DecoderThread(const SlpFile& file, int player) : file_(file), player_(player)
    {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // No second thread to be had: each frame is decoded in place.
        }
    }
    DecoderThread(const DecoderThread&) = delete;
    DecoderThread& operator=(const DecoderThread&) = delete;
    ~DecoderThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void request(int16_t frame, int set)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[set] = false;
        queue_[(first_ + queued_) % BUFFER_SETS] = Request{frame, set};
        ++queued_;
        if (thread_.joinable()) {
            changed_.notify_all();
        } else {  // nothing decoded ahead: the frame is left to export_one
            queued_ = 0;
            result_[set] = Decoded();
            result_[set].set = set;
            done_[set] = true;
        }
    }

    // The frame requested into `set`, once it is decoded.
    Decoded wait(int set)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_[set]; });
        return result_[set];
    }

private:
    struct Request {
        int16_t frame;
        int set;
    };

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return queued_ > 0 || stopping_; });
            if (stopping_) return;
            const Request next = queue_[first_];
            lock.unlock();
            Decoded d = decode_ahead(file_, next.frame, player_, next.set);
            lock.lock();
            first_ = (first_ + 1) % BUFFER_SETS;
            --queued_;
            result_[next.set] = d;
            done_[next.set] = true;
            changed_.notify_all();
        }
    }

    const SlpFile file_;
    const int player_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Request queue_[BUFFER_SETS] = {};
    int first_ = 0;
    int queued_ = 0;
    Decoded result_[BUFFER_SETS];
    bool done_[BUFFER_SETS] = {};
    std::thread thread_;
};

void write_centre_file(const std::string& name, const FrameRecord& record)
{
    Channel text;
    print_number(text, record.center_x, join);
    print_text(text, ",", join);
    print_number(text, record.center_y, end_line);
    host::File file = host::create_file(name);
    host::write_at(file, 0, reinterpret_cast<const uint8_t*>(text.bytes.data()), text.bytes.size());
    host::close_file(file);
}

}  // namespace

std::string frame_stem(const std::string& short_name, int16_t frame)
{
    std::string stem = short_name.size() > 3 ? short_name.substr(3, 5) : std::string();
    if (frame < 16) stem += '0';
    return stem + hex_text(uint16_t(frame));
}

namespace {

// One frame, with what was decoded ahead for it (nothing when `ready` is not
// prepared). Files are made, written and closed in the same order either way.
void export_one(const SlpFile& file, int16_t frame, const std::string& short_name, const Settings& settings,
                const Decoded& ready)
{
    const FrameRecord record = read_frame_record(file, frame);
    if (is_rejected(record)) {
        if (!settings.silent) {
            print_text(console(), NO_IMAGE_NUMBER, join);
            print_number(console(), frame, end_line);
        }
        return;
    }
    if (is_out_of_range(record)) fail("frame size outside 0 to 32767");

    const std::string stem = frame_stem(short_name, frame);
    const bool control_files = !settings.no_control_files;
    if (control_files) write_centre_file(settings.out_dir + "C" + stem + ".TXT", record);

    BitmapOut image(bitmap_buffer(ready.set, 0)), mask(bitmap_buffer(ready.set, 1));
    image.start(settings.out_dir + "G" + stem + ".BMP", record.width, record.height);
    if (control_files) mask.start(settings.out_dir + "S" + stem + ".BMP", record.width, record.height);

    int64_t row = int64_t(record.height) - 1;
    if (ready.prepared) {
        image.size = mask.size = ready.size;
        row = ready.row;
        if (ready.failure) fail(ready.failure);  // the bitmaps keep the rows made
    } else {
        decode_rows(file, record, settings.player, image, mask, row);
    }
    for (;;) {
        if (image.size >= FLUSH_AT) {
            image.flush();
            mask.flush();
            mask.size = 0;  // the mask's bytes are dropped when it is not written
        }
        if (row < 0) break;
        decode_rows(file, record, settings.player, image, mask, row);
    }
    image.finish();
    mask.finish();
}

}  // namespace

void export_frame(const SlpFile& file, int16_t frame, const std::string& short_name, const Settings& settings)
{
    export_one(file, frame, short_name, settings, Decoded());
}

void export_frames(const SlpFile& file, int32_t last, const std::string& short_name, const Settings& settings)
{
    if (last < 1) return;  // no frame: no second thread either
    // Frame n is decoded into set (n - 1) % BUFFER_SETS, up to two frames
    // ahead of the one whose files are being written.
    DecoderThread ahead(file, settings.player);
    for (int32_t n = 1; n <= last && n < BUFFER_SETS; ++n) ahead.request(int16_t(n), (n - 1) % BUFFER_SETS);
    for (int32_t n = 1; n <= last; ++n) {
        const Decoded ready = ahead.wait((n - 1) % BUFFER_SETS);
        const int32_t later = n + BUFFER_SETS - 1;
        if (later <= last) ahead.request(int16_t(later), (later - 1) % BUFFER_SETS);
        export_one(file, int16_t(n), short_name, settings, ready);
    }
}

}  // namespace pixform
