// Frame export. Each row is decoded straight into the bitmaps' output
// buffers, which go out whole: a frame of up to 256 KiB a bitmap is one
// write per file. Over many frames the decoding runs on a second thread ahead of
// the writing, which stays on the calling thread and keeps frame order.
#include "commands/export_frame.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bmp/bmp_template.h"
#include "host/failure.h"
#include "host/host.h"
#include "slp/decode_row.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const NO_IMAGE_NUMBER = "No Image number";

// Bytes of a bitmap gathered before a write: a larger frame goes out in
// pieces of this size, the next decoded while one is written. (Whole frames
// of many MiB in one write were tried: clearing the fresh pages they need
// cost more than the writes saved.)
constexpr size_t FLUSH_AT = size_t(256) << 10;
constexpr size_t ROW_ROOM = MAX_ROW_BYTES + 4;  // the decoder's room for one row and its alignment
// Between the decoder thread and the writer: at most this many pieces, and
// once this many bytes are held by the pieces handed out, no further piece.
constexpr size_t PIECES_AHEAD = 8;
constexpr size_t BYTES_AHEAD = size_t(1) << 20;

// A bitmap's length when its rows are as long as the frame's width (those
// of a damaged file may be longer or shorter).
size_t frame_bytes(const FrameRecord& record)
{
    return BMP_HEADER_SIZE + size_t(record.height) * ((size_t(record.width) + 3) / 4 * 4);
}

// One piece of a frame's output, as the decoder makes it: the frame's start
// (its record, or its rejection), then the bitmaps' bytes up to FLUSH_AT at a
// time, and its end; or the failure that stopped the decoder there.
struct Piece {
    std::unique_ptr<uint8_t[]> image, mask;
    size_t capacity = 0;  // bytes of each buffer
    int16_t frame = 0;
    FrameRecord record;
    bool rejected = false;       // "No Image number", nothing written
    bool starts = false;         // the frame's first piece: its files are made, its header leads the bytes
    bool ends = false;           // the frame's last piece
    size_t size = 0;             // bytes of each bitmap
    std::exception_ptr failure;  // the decoder stopped behind these bytes
    bool before_files = false;   // ... before the frame's files were to be made
    size_t counted = 0;          // bytes it holds against BYTES_AHEAD while handed out

    // Buffers for a frame of the record's size, FLUSH_AT at most, and the
    // room for one more row; kept from frame to frame and grown as needed.
    void make_room()
    {
        const size_t expected = frame_bytes(record);
        const size_t bytes = (expected < FLUSH_AT ? expected : FLUSH_AT) + ROW_ROOM;
        if (capacity >= bytes) return;
        image.reset();
        mask.reset();
        capacity = 0;
        image.reset(new uint8_t[bytes]);
        mask.reset(new uint8_t[bytes]);
        capacity = bytes;
    }
};

// Starts frame n in `piece`: its record, and its rejection or its header.
// The next row to decode is the bottom one. A failure here comes before the
// frame's files are made.
void start_frame(const SlpFile& file, int16_t n, Piece& piece, int64_t& next_row)
{
    piece.frame = n;
    piece.before_files = true;
    piece.record = read_frame_record(file, n);
    const FrameRecord& record = piece.record;
    if (record.center_x <= CENTER_FLOOR || record.center_y <= CENTER_FLOOR) {
        piece.rejected = piece.ends = true;
        return;
    }
    if (record.width < 0 || record.width > MAX_FRAME_SIDE || record.height < 0 ||
        record.height > MAX_FRAME_SIDE)
        fail("frame size outside 0 to 32767");
    piece.before_files = false;
    piece.starts = true;
    piece.make_room();
    std::memcpy(piece.image.get(), bmp_template(), BMP_HEADER_SIZE);
    put_i32le(piece.image.get() + BMP_WIDTH_AT, record.width);
    put_i32le(piece.image.get() + BMP_HEIGHT_AT, record.height);
    std::memcpy(piece.mask.get(), piece.image.get(), BMP_HEADER_SIZE);
    piece.size = BMP_HEADER_SIZE;
    next_row = int64_t(record.height) - 1;
}

// Decodes rows from `next_row` upwards into the piece until it holds
// FLUSH_AT bytes, has no room for a further row (rows longer than the width,
// in a damaged file) or the frame is done, aligning each row to 4 bytes.
void decode_rows(const SlpFile& file, const Settings& settings, Piece& piece, int64_t& next_row)
{
    const FrameRecord& record = piece.record;
    while (next_row >= 0 && piece.size < FLUSH_AT && piece.size + ROW_ROOM <= piece.capacity) {
        const OutlineEntry outline = read_outline_entry(file, record, next_row);
        const int32_t command_offset = read_command_offset(file, record, next_row);
        uint8_t* image = piece.image.get() + piece.size;
        uint8_t* mask = piece.mask.get() + piece.size;
        size_t length = decode_row(file, command_offset, outline, record.width, settings.player, image, mask);
        while (length % 4 != 0) {
            image[length] = 0;
            mask[length] = 0;
            ++length;
        }
        piece.size += length;
        --next_row;
    }
    piece.ends = next_row < 0;
}

// Decodes frames first to last in order into pieces: `take_free` gives an
// empty piece (none when the writer has stopped), `hand_on` passes a filled
// one to the writer. Pure of files and console: the writer does both.
template <typename TakeFree, typename HandOn>
void decode_frames(const SlpFile& file, int32_t first, int32_t last, const Settings& settings,
                   TakeFree take_free, HandOn hand_on)
{
    for (int32_t n = first; n <= last; ++n) {
        int64_t next_row = -1;
        FrameRecord record;
        bool starting = true;
        bool ends = false;
        while (!ends) {
            Piece* piece = take_free();
            if (piece == nullptr) return;
            // A failure travels in the piece to the writer, which rethrows it
            // where the program without a decoder thread meets it.
            try {
                if (starting) {
                    start_frame(file, int16_t(n), *piece, next_row);
                    record = piece->record;
                } else {
                    piece->frame = int16_t(n);
                    piece->record = record;
                    piece->make_room();
                }
                starting = false;
                if (!piece->rejected) decode_rows(file, settings, *piece, next_row);
            } catch (...) {
                piece->failure = std::current_exception();
                hand_on(piece);
                return;
            }
            ends = piece->ends;
            hand_on(piece);
        }
    }
}

// One bitmap being written: its file and how much of it is in the file. A
// failure halfway leaves a new file holding what had been made up to that
// row, and an earlier file of the name as it was.
struct BitmapOut {
    std::optional<host::OutputFile> out;  // once created
    int64_t written = 0;                  // bytes already in the file
    uint8_t* pending = nullptr;           // made, not yet in the file
    size_t pending_size = 0;
    size_t declared = 0;  // the sizes the header in the file gives

    BitmapOut() = default;
    BitmapOut(const BitmapOut&) = delete;
    BitmapOut& operator=(const BitmapOut&) = delete;
    ~BitmapOut()
    {
        if (out && !out->beside()) host::write_at_quietly(out->file, written, pending, pending_size);
    }

    // Writes what is pending. The header's two sizes are set before its
    // write: the true ones when the whole frame is at hand, otherwise those
    // that rows of the frame's width give (`expected`), mended at the end
    // should the rows come out otherwise. At the frame's end the file is put
    // in place.
    void write(bool ends, size_t expected)
    {
        if (!out) return;
        if (written == 0) {
            declared = ends ? pending_size : expected;
            put_u32le(pending + BMP_FILE_SIZE_AT, uint32_t(declared));
            put_u32le(pending + BMP_IMAGE_SIZE_AT, uint32_t(declared - BMP_HEADER_SIZE));
        }
        host::write_at(out->file, written, pending, pending_size);
        written += int64_t(pending_size);
        pending_size = 0;
        if (!ends) return;
        if (written != int64_t(declared)) {
            uint8_t sizes[4];
            put_u32le(sizes, uint32_t(written));
            host::write_at(out->file, BMP_FILE_SIZE_AT, sizes, 4);
            put_u32le(sizes, uint32_t(written - int64_t(BMP_HEADER_SIZE)));
            host::write_at(out->file, BMP_IMAGE_SIZE_AT, sizes, 4);
        }
        host::finish_output(*out);
        out.reset();
        written = 0;
    }
};

void write_centre_file(const std::string& name, const FrameRecord& record)
{
    Channel text;
    print_number(text, record.center_x, join);
    print_text(text, ",", join);
    print_number(text, record.center_y, end_line);
    host::OutputFile out = host::create_output(name);
    host::write_at(out.file, 0, reinterpret_cast<const uint8_t*>(text.bytes.data()), text.bytes.size());
    host::finish_output(out);
}

// Puts the pieces into files and prints the rejections, in frame order.
struct FrameWriter {
    const std::string& short_name;
    const Settings& settings;
    BitmapOut image, mask;

    void take(Piece& piece)
    {
        if (piece.failure && piece.before_files) std::rethrow_exception(piece.failure);
        if (piece.rejected) {
            if (!settings.silent) {
                print_text(console(), NO_IMAGE_NUMBER, join);
                print_number(console(), piece.frame, end_line);
            }
            return;
        }
        if (piece.starts) {
            const bool control_files = !settings.no_control_files;
            const std::string stem = frame_stem(short_name, piece.frame);
            if (control_files) write_centre_file(settings.out_dir + "C" + stem + ".TXT", piece.record);
            // Both bitmaps are created before either gets a byte: a bitmap
            // that cannot be created leaves its partner empty.
            image.out.emplace(host::create_output(settings.out_dir + "G" + stem + ".BMP"));
            if (control_files) mask.out.emplace(host::create_output(settings.out_dir + "S" + stem + ".BMP"));
        }
        image.pending = piece.image.get();
        image.pending_size = piece.size;
        mask.pending = piece.mask.get();
        mask.pending_size = piece.size;
        if (piece.failure) std::rethrow_exception(piece.failure);
        const size_t expected = frame_bytes(piece.record);
        image.write(piece.ends, expected);
        mask.write(piece.ends, expected);
    }
};

// The pieces and their buffers, made on first use and kept for the run: a
// run of many frames faults their pages in once, and they go with the
// process rather than page by page before it ends.
Piece* run_pieces()
{
    static Piece* pieces = new Piece[PIECES_AHEAD + 1];  // the last one for the writer's own decoding
    return pieces;
}

void reset(Piece& piece)
{
    piece.rejected = piece.starts = piece.ends = piece.before_files = false;
    piece.size = 0;
    piece.failure = nullptr;
}

// The pieces between the decoder thread and the writer: the decoder fills
// free ones, the writer takes them in the order handed on. Each side sleeps
// only when it has to, and the writer wakes a waiting decoder once half the
// pieces are free again, so that they change hands in batches, or sooner
// when it is about to run out of pieces to write.
struct PieceQueue {
    std::mutex lock;
    std::condition_variable decoder_wake, writer_wake;
    std::vector<Piece*> free;
    std::deque<Piece*> ready;  // oldest first
    size_t held_bytes = 0;     // counted by the pieces handed out
    bool decoder_waits = false, writer_waits = false;
    bool stopped = false;  // the writer has stopped: the decoder ends

    bool may_take() const
    {
        return !free.empty() && (held_bytes < BYTES_AHEAD || free.size() == PIECES_AHEAD);
    }
    bool worth_waking() const { return may_take() && (free.size() >= PIECES_AHEAD / 2 || ready.size() <= 1); }

    Piece* take_free()
    {
        std::unique_lock<std::mutex> held(lock);
        while (!stopped && !may_take()) {
            decoder_waits = true;
            decoder_wake.wait(held);
        }
        decoder_waits = false;
        if (stopped) return nullptr;
        Piece* piece = free.back();
        free.pop_back();
        reset(*piece);
        return piece;
    }
    void hand_on(Piece* filled)
    {
        std::lock_guard<std::mutex> held(lock);
        filled->counted = 2 * filled->capacity;
        held_bytes += filled->counted;
        ready.push_back(filled);
        if (writer_waits) writer_wake.notify_one();
    }
    Piece* take_ready()
    {
        std::unique_lock<std::mutex> held(lock);
        while (ready.empty()) {
            writer_waits = true;
            writer_wake.wait(held);
        }
        writer_waits = false;
        Piece* piece = ready.front();
        ready.pop_front();
        return piece;
    }
    void give_back(Piece* piece)
    {
        std::lock_guard<std::mutex> held(lock);
        held_bytes -= piece->counted;
        free.push_back(piece);
        if (decoder_waits && worth_waking()) decoder_wake.notify_one();
    }
    void stop()
    {
        std::lock_guard<std::mutex> held(lock);
        stopped = true;
        decoder_wake.notify_one();
    }
};

// Decodes frames first to last on this thread, each piece going straight
// to the writer: the same pieces in the same order, with the same effects.
void decode_inline(const SlpFile& file, int32_t first, int32_t last, Piece& piece, FrameWriter& writer)
{
    decode_frames(
        file, first, last, writer.settings,
        [&] {
            reset(piece);
            return &piece;
        },
        [&](Piece* filled) { writer.take(*filled); });
}

// The decoder thread, stopped and joined however the writer leaves: a
// failure goes on to the trap only once the thread has ended.
struct DecoderThread {
    PieceQueue& queue;
    std::thread thread;
    ~DecoderThread()
    {
        queue.stop();
        thread.join();
    }
};

void export_on_two_threads(const SlpFile& file, int32_t first, int32_t last, const std::string& short_name,
                           const Settings& settings)
{
    Piece* pieces = run_pieces();
    PieceQueue queue;
    for (size_t i = 0; i < PIECES_AHEAD; ++i) queue.free.push_back(&pieces[i]);
    // The writer is declared before the decoder, so that as a failure
    // unwinds, the decoder ends first.
    FrameWriter writer{short_name, settings, {}, {}};
    // Of many frames, the first is decoded here while the thread starts up
    // and decodes from the second on; the pieces of one frame all come from
    // the thread.
    const int32_t from = first < last ? first + 1 : first;
    DecoderThread decoder{queue, std::thread([&] {
                              decode_frames(
                                  file, from, last, settings, [&] { return queue.take_free(); },
                                  [&](Piece* piece) { queue.hand_on(piece); });
                          })};
    decode_inline(file, first, from - 1, pieces[PIECES_AHEAD], writer);
    for (int32_t frames_left = last - from + 1; frames_left > 0;) {
        Piece* piece = queue.take_ready();
        writer.take(*piece);
        if (piece->ends) --frames_left;
        queue.give_back(piece);
    }
}

}  // namespace

std::string frame_stem(const std::string& short_name, int16_t frame)
{
    std::string stem = short_name.size() > 3 ? short_name.substr(3, 5) : std::string();
    if (frame < 16) stem += '0';
    return stem + hex_text(uint16_t(frame));
}

void export_frames(const SlpFile& file, int32_t first, int32_t last, const std::string& short_name,
                   const Settings& settings)
{
    if (first > last) return;
    // A second thread pays for its start over many frames, or over the many
    // pieces of one large frame.
    const bool many_pieces =
        first < last || frame_bytes(read_frame_record(file, int16_t(first))) > 8 * FLUSH_AT;
    if (many_pieces && host::usable_cores() > 1) {
        export_on_two_threads(file, first, last, short_name, settings);
        return;
    }
    FrameWriter writer{short_name, settings, {}, {}};
    decode_inline(file, first, last, run_pieces()[PIECES_AHEAD], writer);
}

}  // namespace pixform
