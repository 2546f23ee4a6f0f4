// Frame export. Each row is decoded straight into the bitmaps' output
// buffers, which go out whole: a frame of up to 256 KiB a bitmap is one
// write per file. Over many frames the decoding runs on a second thread ahead of
// the writing, which stays on the calling thread and keeps frame order.
#include "commands/export_frame.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "bmp/bmp_template.h"
#include "commands/kept_threads.h"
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
// Each write into a bitmap but its last begins and ends on a whole page of
// the file: the bytes of a piece past its last whole page are carried over
// to the front of the next, into room that every piece leaves before its
// bytes. Writes that begin inside a page make the page cache take the rest
// of the file in small pieces, which costs about a fifth more.
constexpr size_t FILE_PAGE = 4096;
// Between the decoder thread and the writer: the pieces' descriptors, and
// for the image rows and the mask rows one ring each. A ring holds pieces
// of up to RING_BYTES in all, room for two of the largest (one decoded while
// the other is written), each piece in one stretch: a piece that begins near
// the ring's end runs on into MAX_ROOM bytes behind it.
constexpr size_t PIECE_SLOTS = 128;
constexpr size_t PIECE_ALIGN = 64;
constexpr size_t MAX_ROOM = (FILE_PAGE + FLUSH_AT + ROW_ROOM + PIECE_ALIGN - 1) / PIECE_ALIGN * PIECE_ALIGN;
constexpr size_t RING_BYTES = 2 * MAX_ROOM;

// A bitmap's length when its rows are as long as the frame's width (those
// of a damaged file may be longer or shorter).
size_t frame_bytes(const FrameRecord& record)
{
    return BMP_HEADER_SIZE + size_t(record.height) * ((size_t(record.width) + 3) / 4 * 4);
}

// Each bitmap's room in a piece: the frame's bytes, FLUSH_AT at most, and
// the room for one more row. A piece ends where it is full, so its end
// depends on the frame alone, whichever buffer it is made in.
size_t piece_room(const FrameRecord& record)
{
    const size_t expected = frame_bytes(record);
    return (expected < FLUSH_AT ? expected : FLUSH_AT) + ROW_ROOM;
}

// One piece of a frame's output, as the decoder makes it: the frame's start
// (its record, or its rejection), then the bitmaps' bytes up to FLUSH_AT at a
// time, and its end; or the failure that stopped the decoder there.
struct Piece {
    uint8_t* image = nullptr;  // room for `room` bytes each, behind FILE_PAGE bytes for the writer
    uint8_t* mask = nullptr;
    size_t room = 0;
    int16_t frame = 0;
    FrameRecord record;
    bool rejected = false;       // "No Image number", nothing written
    bool starts = false;         // the frame's first piece: its files are made, its header leads the bytes
    bool ends = false;           // the frame's last piece
    size_t size = 0;             // bytes of each bitmap
    std::exception_ptr failure;  // the decoder stopped behind these bytes
    bool before_files = false;   // ... before the frame's files were to be made
    uint64_t ring_start = 0;     // in the rings, counted from the first piece: where its bytes begin
    uint64_t ring_end = 0;       // ... and where the bytes of the pieces after it begin
};

// Starts frame n in `piece`: its record, and its rejection or the checks of
// its size. A failure here comes before the frame's files are made.
void start_frame(SlpSource& source, int16_t n, Piece& piece)
{
    piece.frame = n;
    piece.before_files = true;
    source.read_up_to(SLP_HEADER_SIZE + FRAME_RECORD_SIZE * int64_t(n));
    piece.record = read_frame_record(source.bytes(), n);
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
}

// The header of a started frame, at the front of the piece's room. The next
// row to decode is the bottom one.
void put_header(Piece& piece, int64_t& next_row)
{
    const FrameRecord& record = piece.record;
    std::memcpy(piece.image, bmp_template(), BMP_HEADER_SIZE);
    put_i32le(piece.image + BMP_WIDTH_AT, record.width);
    put_i32le(piece.image + BMP_HEIGHT_AT, record.height);
    std::memcpy(piece.mask, piece.image, BMP_HEADER_SIZE);
    piece.size = BMP_HEADER_SIZE;
    next_row = int64_t(record.height) - 1;
}

// The row above the one last decoded, begun beside it, and the bytes it was
// begun from: the next row to decode, nearly done already. Its room is the
// decoder's own, as the row's place in the piece is known only once the row
// below it is whole.
struct RowAbove {
    std::unique_ptr<uint8_t[]> room{new uint8_t[2 * MAX_ROW_BYTES]};
    PendingRow row;
    SlpFile file;
    bool held = false;
};

// Asks the processor to bring in the commands of rows row - 2 and row - 3,
// the pair decoded after this one, as far as they are read in already:
// from row - 3's commands up to those of row - 1 (`above_offset`), or of
// row - 2 where a damaged file has them further on. Rows go upwards,
// against the order the file keeps them in, so each pair begins where the
// processor's own look-ahead has not been; fetched while this pair is
// decoded, its bytes are at hand when the pair's turn comes.
void fetch_next_pair(const SlpSource& source, const FrameRecord& record, int64_t row, int64_t offset_at,
                     int32_t above_offset)
{
    constexpr int64_t MOST = int64_t(16) << 10;  // further ahead than the caches keep for it
    if (row < 3 || offset_at - 12 < 0 || !source.holds(offset_at - 12, offset_at - 4)) return;
    const int64_t from = read_command_offset(source.bytes_from(offset_at - 12), record, row - 3);
    const int64_t to =
        std::max(above_offset, read_command_offset(source.bytes_from(offset_at - 8), record, row - 2));
    if (from < 0 || to <= from) return;
    const SlpFile bytes = source.bytes_from(from);
    const int64_t end = std::min({to, from + MOST, bytes.size});
    for (int64_t at = from; at < end; at += 64) __builtin_prefetch(bytes.data + at);
}

// Decodes `row` into `image` and `mask` and returns its length. Where the
// row above has its table entries in the file, that row is begun beside
// this one and held. The row's two table entries are read in first; a row
// whose commands run into the end of the bytes read so far is decoded
// again once more are in.
size_t decode_next_row(SlpSource& source, const Settings& settings, const FrameRecord& record, int64_t row,
                       uint8_t* image, uint8_t* mask, RowAbove& above)
{
    const int64_t outline_at = int64_t(record.outline_table_offset) + 4 * row;
    const int64_t offset_at = int64_t(record.command_table_offset) + 4 * row;
    source.read_span(outline_at, outline_at + 4);
    source.read_span(offset_at, offset_at + 4);
    const OutlineEntry outline = read_outline_entry(source.bytes_from(outline_at), record, row);
    const int32_t command_offset = read_command_offset(source.bytes_from(offset_at), record, row);
    // The row above only where its entries are in already (reading them
    // could fail, and must not before this row is whole), and where the
    // bytes this row is decoded from hold its commands as far as they go.
    if (row >= 1 && outline_at - 4 >= 0 && offset_at - 4 >= 0 && source.holds(outline_at - 4, outline_at) &&
        source.holds(offset_at - 4, offset_at)) {
        above.row = PendingRow{read_command_offset(source.bytes_from(offset_at - 4), record, row - 1),
                               read_outline_entry(source.bytes_from(outline_at - 4), record, row - 1),
                               record.width, above.room.get(), above.room.get() + MAX_ROW_BYTES};
        fetch_next_pair(source, record, row, offset_at, above.row.command_offset);
        const SlpFile file = source.bytes_from(command_offset);
        if (source.holds(above.row.command_offset, file.size)) {
            int64_t stop = 0;
            const size_t length = decode_row_beside(file, command_offset, outline, record.width,
                                                    settings.player, image, mask, &stop, above.row);
            if (stop < file.size || source.holds_all(file)) {
                above.file = file;
                above.held = true;
                return length;
            }
        }
    }
    for (;;) {
        const SlpFile file = source.bytes_from(command_offset);
        int64_t stop = 0;
        const size_t length =
            decode_row(file, command_offset, outline, record.width, settings.player, image, mask, &stop);
        // Whether these bytes went on to the file's end, not whether they do
        // now: the other thread may have read on meanwhile, and the row is
        // then cut where these bytes end.
        if (stop < file.size || source.holds_all(file)) return length;
        source.read_span(file.size, stop + 1);
    }
}

// The held row finished from the bytes it was begun from and put in place;
// false, for it to be decoded again, where its commands ran into the end of
// those bytes.
bool finish_above(const SlpSource& source, const Settings& settings, RowAbove& above, uint8_t* image,
                  uint8_t* mask, size_t& length)
{
    above.held = false;
    int64_t stop = 0;
    length = finish_row(above.file, settings.player, above.row, &stop);
    if (stop >= above.file.size && !source.holds_all(above.file)) return false;
    std::memcpy(image, above.row.pixels, length);
    std::memcpy(mask, above.row.mask, length);
    return true;
}

// Decodes rows from `next_row` upwards into the piece until it holds
// FLUSH_AT bytes, has no room for a further row (rows longer than the width,
// in a damaged file) or the frame is done, aligning each row to 4 bytes.
// A row held at the piece's end is decoded again in the next piece.
void decode_rows(SlpSource& source, const Settings& settings, Piece& piece, int64_t& next_row,
                 RowAbove& above)
{
    above.held = false;
    while (next_row >= 0 && piece.size < FLUSH_AT && piece.size + ROW_ROOM <= piece.room) {
        uint8_t* image = piece.image + piece.size;
        uint8_t* mask = piece.mask + piece.size;
        size_t length = 0;
        if (!above.held || !finish_above(source, settings, above, image, mask, length))
            length = decode_next_row(source, settings, piece.record, next_row, image, mask, above);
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

// Decodes frames first to last in order into pieces: `take_piece` gives an
// empty piece and `give_room` its room for rows (none, false, when the writer
// has stopped), `hand_on` passes a filled one to the writer. Pure of files
// and console: the writer does both. `above` is the caller's, made before,
// so that a thread of its own allocates nothing here.
template <typename TakePiece, typename GiveRoom, typename HandOn>
void decode_frames(SlpSource& source, int32_t first, int32_t last, const Settings& settings,
                   TakePiece take_piece, GiveRoom give_room, HandOn hand_on, RowAbove& above)
{
    for (int32_t n = first; n <= last; ++n) {
        int64_t next_row = -1;
        FrameRecord record;
        bool starting = true;
        bool ends = false;
        while (!ends) {
            Piece* piece = take_piece();
            if (piece == nullptr) return;
            // A failure travels in the piece to the writer, which rethrows it
            // where the program without a decoder thread meets it.
            try {
                if (starting) {
                    start_frame(source, int16_t(n), *piece);
                    record = piece->record;
                } else {
                    piece->frame = int16_t(n);
                    piece->record = record;
                }
                if (!piece->rejected) {
                    if (!give_room(*piece, piece_room(record))) return;
                    if (starting) put_header(*piece, next_row);
                    decode_rows(source, settings, *piece, next_row, above);
                }
            } catch (...) {
                piece->failure = std::current_exception();
                hand_on(piece);
                return;
            }
            starting = false;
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
    uint8_t carried[FILE_PAGE];           // made, not yet in the file, before the pending bytes
    size_t carried_size = 0;
    uint8_t* pending = nullptr;  // made, not yet in the file, with FILE_PAGE bytes of room before them
    size_t pending_size = 0;
    size_t declared = 0;  // the sizes the header in the file gives

    BitmapOut() = default;
    BitmapOut(const BitmapOut&) = delete;
    BitmapOut& operator=(const BitmapOut&) = delete;
    ~BitmapOut()
    {
        if (!out || out->beside()) return;
        host::write_at_quietly(out->file, written, carried, carried_size);
        host::write_at_quietly(out->file, written + int64_t(carried_size), pending, pending_size);
    }

    // Writes what is pending, but for the part of a page that ends it where
    // the frame goes on: that part is carried over. The header's two sizes
    // are set before its write: the true ones when the whole frame is at
    // hand, otherwise those that rows of the frame's width give
    // (`expected`), mended at the end should the rows come out otherwise. At
    // the frame's end the file is put in place.
    void write(bool ends, size_t expected)
    {
        if (!out) return;
        if (carried_size > 0) {
            pending -= carried_size;
            std::memcpy(pending, carried, carried_size);
            pending_size += carried_size;
            carried_size = 0;
        }
        if (written == 0) {
            declared = ends ? pending_size : expected;
            put_u32le(pending + BMP_FILE_SIZE_AT, uint32_t(declared));
            put_u32le(pending + BMP_IMAGE_SIZE_AT, uint32_t(declared - BMP_HEADER_SIZE));
        }
        size_t size = pending_size;
        const int64_t whole_pages = (written + int64_t(size)) / int64_t(FILE_PAGE) * int64_t(FILE_PAGE);
        if (!ends && whole_pages > written) size = size_t(whole_pages - written);
        host::write_at(out->file, written, pending, size);
        written += int64_t(size);
        carried_size = pending_size - size;
        std::memcpy(carried, pending + size, carried_size);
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
        image.pending = piece.image;
        image.pending_size = piece.size;
        mask.pending = piece.mask;
        mask.pending_size = piece.size;
        if (piece.failure) std::rethrow_exception(piece.failure);
        const size_t expected = frame_bytes(piece.record);
        image.write(piece.ends, expected);
        mask.write(piece.ends, expected);
    }
};

void reset(Piece& piece)
{
    piece.rejected = piece.starts = piece.ends = piece.before_files = false;
    piece.size = 0;
    piece.failure = nullptr;
}

// The one piece of a run decoded on the calling thread, with buffers of its
// own, made on first use and kept for the run: a run of many frames has
// their pages handed out once (all at once: cheaper than a fault a page),
// and they go with the process rather than page by page before it ends.
struct OwnPiece {
    Piece piece;
    std::unique_ptr<uint8_t[]> image, mask;
    size_t capacity = 0;

    void make_room(size_t room)
    {
        if (capacity < room) {
            image.reset();
            mask.reset();
            capacity = 0;
            image.reset(new uint8_t[FILE_PAGE + room]);
            mask.reset(new uint8_t[FILE_PAGE + room]);
            host::hand_out_pages(image.get(), FILE_PAGE + room);
            host::hand_out_pages(mask.get(), FILE_PAGE + room);
            capacity = room;
        }
        piece.image = image.get() + FILE_PAGE;
        piece.mask = mask.get() + FILE_PAGE;
        piece.room = room;
    }
};

OwnPiece& own_piece()
{
    static OwnPiece* own = new OwnPiece;
    return *own;
}

// Decodes frames first to last on this thread, each piece going straight
// to the writer: the same pieces in the same order, with the same effects.
void decode_inline(SlpSource& source, int32_t first, int32_t last, FrameWriter& writer)
{
    OwnPiece& own = own_piece();
    RowAbove above;
    decode_frames(
        source, first, last, writer.settings,
        [&] {
            reset(own.piece);
            return &own.piece;
        },
        [&](Piece&, size_t room) {
            own.make_room(room);
            return true;
        },
        [&](Piece* filled) { writer.take(*filled); }, above);
}

// The pieces between the decoder thread and the writer: one producer, one
// consumer. The descriptors and the rings' bytes are handed on in order by
// counters alone; a side sleeps only when it has to, and is woken only then.
// The writer wakes a waiting decoder once half of the rings or of the slots
// are free again, or when it is about to run out, so that pieces change
// hands in batches and the writer, whose time is the run's time, wakes the
// decoder a few times a run rather than once a frame.
class PieceRing {
public:
    // `one_frame_room` 0: pieces of any size, one behind the other.
    // Otherwise the pieces of one frame, each of that room, in turn in the
    // same two places of the rings, whose pages are handed out once. Then a
    // side that waits looks again for a while before it sleeps, as pieces
    // come every few hundred microseconds.
    explicit PieceRing(size_t one_frame_room)
        : images_(ring_memory(0)),
          masks_(ring_memory(1)),
          slot_(one_frame_room != 0 ? aligned(FILE_PAGE + one_frame_room) : 0),
          ring_bytes_(slot_ != 0 ? 2 * slot_ : RING_BYTES)
    {
    }

    // Decoder side: an empty piece, its room, and the piece made.
    Piece* take_piece()
    {
        if (!wait_until(0)) return nullptr;
        Piece& piece = slots_[produced_ % PIECE_SLOTS];
        reset(piece);
        piece.image = piece.mask = nullptr;
        piece.room = 0;
        piece.ring_start = piece.ring_end = head_;
        return &piece;
    }
    bool give_room(Piece& piece, size_t room)
    {
        const uint64_t footprint = slot_ != 0 ? slot_ : aligned(FILE_PAGE + room);
        if (!wait_until(footprint)) return false;
        piece.ring_start = head_;
        piece.image = images_ + piece.ring_start % ring_bytes_ + FILE_PAGE;
        piece.mask = masks_ + piece.ring_start % ring_bytes_ + FILE_PAGE;
        piece.room = room;
        return true;
    }
    void hand_on(Piece* piece)
    {
        if (piece->room != 0)
            head_ = piece->ring_start + (slot_ != 0 ? slot_ : aligned(FILE_PAGE + piece->size));
        piece->ring_end = head_;
        head_shown_.store(head_);
        produced_shown_.store(++produced_);
        if (writer_waits_.load()) {
            std::lock_guard<std::mutex> held(lock_);
            writer_wake_.notify_one();
        }
    }

    // Writer side: the oldest piece made, and that piece written.
    Piece* take_ready()
    {
        if (produced_shown_.load() == consumed_ &&
            !(slot_ != 0 && spin_until([&] { return produced_shown_.load() != consumed_; }))) {
            std::unique_lock<std::mutex> held(lock_);
            writer_waits_.store(true);
            while (produced_shown_.load() == consumed_) writer_wake_.wait(held);
            writer_waits_.store(false);
        }
        return &slots_[consumed_ % PIECE_SLOTS];
    }
    void give_back(const Piece* piece)
    {
        released_.store(piece->ring_end);
        consumed_shown_.store(++consumed_);
        if (!decoder_waits_.load()) return;
        const uint64_t ready = produced_shown_.load() - consumed_;
        const uint64_t head = head_shown_.load();
        const uint64_t wanted = wanted_.load();
        const bool worth =
            wanted == 0 ? PIECE_SLOTS - ready >= PIECE_SLOTS / 2 || ready <= 1
                        : fits(head, wanted, piece->ring_end) &&
                              (ring_bytes_ - (head - piece->ring_end) >= ring_bytes_ / 2 || ready <= 1);
        if (worth) {
            std::lock_guard<std::mutex> held(lock_);
            decoder_wake_.notify_one();
        }
    }
    // The writer has stopped: the decoder ends at its next piece or room.
    void stop()
    {
        stopped_.store(true);
        std::lock_guard<std::mutex> held(lock_);
        decoder_wake_.notify_one();
    }

private:
    // The rings, made on first use and kept for the run; the decoder faults
    // their pages in as it first fills them.
    static uint8_t* ring_memory(int n)
    {
        static uint8_t* const rings[2] = {new uint8_t[RING_BYTES + MAX_ROOM],
                                          new uint8_t[RING_BYTES + MAX_ROOM]};
        return rings[n];
    }
    static uint64_t aligned(uint64_t bytes) { return (bytes + PIECE_ALIGN - 1) / PIECE_ALIGN * PIECE_ALIGN; }
    // Whether `room` bytes fit behind `head` with the bytes from `released`
    // on still held. Counted from the first piece, the pieces held lie in
    // less than one ring's length, so a piece's stretch in memory (from its
    // start modulo the ring's length) meets no other's.
    bool fits(uint64_t head, uint64_t room, uint64_t released) const
    {
        return head + room - released <= ring_bytes_;
    }
    bool may_go_on(uint64_t room) const
    {
        return room == 0 ? produced_ - consumed_shown_.load() < PIECE_SLOTS
                         : fits(head_, room, released_.load());
    }

    // Sleeps until a slot (`room` 0) or the room is free, or the writer has
    // stopped: false then.
    bool wait_until(uint64_t room)
    {
        if (stopped_.load()) return false;
        if (may_go_on(room)) return true;
        if (slot_ != 0 && spin_until([&] { return stopped_.load() || may_go_on(room); }))
            return !stopped_.load();
        std::unique_lock<std::mutex> held(lock_);
        wanted_.store(room);
        decoder_waits_.store(true);
        while (!stopped_.load() && !may_go_on(room)) decoder_wake_.wait(held);
        decoder_waits_.store(false);
        return !stopped_.load();
    }

    uint8_t* const images_;
    uint8_t* const masks_;
    const uint64_t slot_;        // every piece's bytes in the rings, or 0
    const uint64_t ring_bytes_;  // the rings' length in use
    Piece slots_[PIECE_SLOTS];
    // The decoder's own counts and what it has shown the writer of them: the
    // pieces made, and where the ring bytes of the last one end.
    uint64_t produced_ = 0, head_ = 0;
    std::atomic<uint64_t> produced_shown_{0}, head_shown_{0};
    // The writer's own count and what it has shown the decoder: the pieces
    // written, and where the ring bytes they held end.
    uint64_t consumed_ = 0;
    std::atomic<uint64_t> consumed_shown_{0}, released_{0};
    std::atomic<uint64_t> wanted_{0};  // the room a waiting decoder waits for; 0 for a slot
    std::atomic<bool> decoder_waits_{false}, writer_waits_{false}, stopped_{false};
    std::mutex lock_;
    std::condition_variable decoder_wake_, writer_wake_;
};

// The decoder thread, stopped and joined however the writer leaves: a
// failure goes on to the trap only once the thread has ended.
struct DecoderThread {
    PieceRing& ring;
    std::thread thread;
    ~DecoderThread()
    {
        ring.stop();
        thread.join();
    }
};

// False, with nothing done, where the second thread or its memory cannot
// be had: the frames are then exported on this thread alone.
bool export_on_two_threads(SlpSource& source, int32_t first, int32_t last, const std::string& short_name,
                           const Settings& settings)
{
    // One frame: its pieces in turn in two places of the rings.
    const size_t one_frame_room =
        first == last ? piece_room(read_frame_record(source.bytes(), int16_t(first))) : 0;
    std::unique_ptr<PieceRing> ring;
    std::unique_ptr<RowAbove> decoder_above;
    try {
        ring.reset(new PieceRing(one_frame_room));
        decoder_above.reset(new RowAbove);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The writer is declared before the decoder, so that as a failure
    // unwinds, the decoder ends first.
    FrameWriter writer{short_name, settings, {}, {}};
    // Of many frames, the first is decoded here while the thread starts up
    // and decodes from the second on; the pieces of one frame all come from
    // the thread.
    const int32_t from = first < last ? first + 1 : first;
    // Whichever thread ends its decoding last gives the SLP file's pages
    // back: mostly the decoder, while the writer still has frames to write,
    // so that the writer does not free them at the end.
    std::atomic<int> decoding{2};
    auto done_decoding = [&] {
        if (decoding.fetch_sub(1) == 1) source.give_back();
    };
    PieceRing& r = *ring;
    RowAbove& a = *decoder_above;
    std::unique_ptr<DecoderThread> decoder;
    try {
        decoder.reset(
            new DecoderThread{r, host::start_thread([&] {
                                  decode_frames(
                                      source, from, last, settings, [&] { return r.take_piece(); },
                                      [&](Piece& piece, size_t room) { return r.give_room(piece, room); },
                                      [&](Piece* piece) { r.hand_on(piece); }, a);
                                  done_decoding();
                              })});
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    decode_inline(source, first, from - 1, writer);
    done_decoding();
    for (int32_t frames_left = last - from + 1; frames_left > 0;) {
        Piece* piece = r.take_ready();
        writer.take(*piece);
        if (piece->ends) --frames_left;
        r.give_back(piece);
    }
    return true;
}

}  // namespace

std::string frame_stem(const std::string& short_name, int16_t frame)
{
    std::string stem = short_name.size() > 3 ? short_name.substr(3, 5) : std::string();
    if (frame < 16) stem += '0';
    return stem + hex_text(uint16_t(frame));
}

SlpSource::SlpSource(host::File& file, host::FileImage& image)
    : data_(image.data()), length_(int64_t(image.size())), file_(&file), image_(&image)
{
    parts_ = (length_ + READ_PART - 1) / READ_PART;
    parts_read_.reset(new std::atomic<uint8_t>[size_t(parts_)]);
    for (int64_t k = 0; k < parts_; ++k) parts_read_[size_t(k)].store(0, std::memory_order_relaxed);
    if (parts_ == 0) whole_.store(true);
}

SlpFile SlpSource::bytes_from(int64_t offset) const
{
    if (whole_.load(std::memory_order_acquire) || offset >= length_) return SlpFile{data_, length_};
    const int64_t front = front_.load(std::memory_order_acquire);
    if (offset < front) return SlpFile{data_, front};
    int64_t k = offset < 0 ? 0 : offset / READ_PART;
    if (!part_read(k)) return SlpFile{data_, offset < 0 ? 0 : offset};
    while (k < parts_ && part_read(k)) ++k;
    return SlpFile{data_, k * READ_PART < length_ ? k * READ_PART : length_};
}

bool SlpSource::holds(int64_t from, int64_t to) const
{
    if (whole_.load(std::memory_order_acquire)) return true;
    if (from < 0) from = 0;
    if (to > length_) to = length_;
    for (int64_t k = from / READ_PART; k * READ_PART < to; ++k)
        if (!part_read(k)) return false;
    return true;
}

void SlpSource::read_parts(int64_t from, int64_t to)
{
    std::lock_guard<std::mutex> held(reading_);
    if (from < 0) from = 0;
    if (to > length_) to = length_;
    // Each stretch of parts not read yet in one read; the other thread may
    // have read some meanwhile.
    int64_t k = from / READ_PART;
    while (k * READ_PART < to) {
        if (part_read(k)) {
            ++k;
            continue;
        }
        int64_t end = k + 1;
        while (end * READ_PART < to && !part_read(end)) ++end;
        const int64_t last = end * READ_PART < length_ ? end * READ_PART : length_;
        host::read_image_part(*file_, *image_, size_t(k * READ_PART), size_t(last));
        for (int64_t j = k; j < end; ++j) parts_read_[size_t(j)].store(1, std::memory_order_release);
        parts_in_ += end - k;
        k = end;
    }
    int64_t front = front_.load(std::memory_order_relaxed) / READ_PART;
    while (front < parts_ && part_read(front)) ++front;
    front_.store(front * READ_PART < length_ ? front * READ_PART : length_, std::memory_order_release);
    if (parts_in_ == parts_) whole_.store(true, std::memory_order_release);
}

void export_frames(SlpSource& source, int32_t first, int32_t last, const std::string& short_name,
                   const Settings& settings)
{
    if (first > last) return;
    // A second thread pays for its start over many frames, or over the many
    // pieces of one large frame.
    source.read_up_to(SLP_HEADER_SIZE + FRAME_RECORD_SIZE * int64_t(first));
    const bool many_pieces =
        first < last || frame_bytes(read_frame_record(source.bytes(), int16_t(first))) > 8 * FLUSH_AT;
    // Under a limit of the address space, one thread: a second one's stack
    // and rings could leave too little of it for the frames, and what a
    // thread that could not be started leaves taken would too.
    const bool threads = host::usable_cores() > 1 && !host::address_space_limited();
    if (many_pieces && threads && export_on_two_threads(source, first, last, short_name, settings)) return;
    // On one thread, the file is read whole first, as one read.
    source.read_up_to(INT64_MAX);
    FrameWriter writer{short_name, settings, {}, {}};
    decode_inline(source, first, last, writer);
}

}  // namespace pixform
