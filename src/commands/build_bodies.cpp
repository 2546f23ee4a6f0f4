// Frame bodies. Each frame's block (outline table, command-offset table, row
// commands) is made in memory, and the blocks are written in large pieces; a
// failure leaves in the file what writing the tables and rows entry by entry
// would have left.
#include "commands/build_bodies.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "bmp/bmp_template.h"
#include "commands/band_encoder.h"
#include "commands/pending_write.h"
#include "host/failure.h"
#include "slp/encode_row.h"
#include "slp/slp_layout.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const FINISHED = "Finished Processing";
const char* const UNCLASSED = " pixels hold no mask value; built as transparent";

constexpr int64_t MAX_FRAME_SIDE = 32767;
constexpr int32_t MAX_GAP = 4095;  // the longest gap a command holds: rows no wider cannot fail

// Frames' blocks are gathered up to this many bytes before they are written:
// few writes, and memory bounded however many frames there are. A frame
// whose block may be larger is made and written alone. Larger pieces save
// few writes more but cost a fault for every fresh page of the buffer.
constexpr int64_t GATHERED_BYTES = int64_t(1) << 18;

// The most of a frame's block that is taken in one piece before its rows
// are made; a block that may be larger grows as its rows need.
constexpr int64_t RESERVED_BYTES = int64_t(1) << 26;

// Whole frame blocks made but not yet written, in `bytes` from `start` of the
// file on. The buffer is kept for the run and never cleared: only bytes the
// blocks have made are ever written, and its pages are taken as they are
// first filled. What is gathered reaches the file even when a later step
// fails, as if each block had been written when it was made.
struct GatheredBlocks {
    host::File& file;
    int64_t start;
    std::unique_ptr<uint8_t[]> bytes;
    size_t room = 0;  // bytes the buffer has
    size_t used = 0;  // bytes of whole blocks

    GatheredBlocks(host::File& f, int64_t at) : file(f), start(at) {}
    GatheredBlocks(const GatheredBlocks&) = delete;
    GatheredBlocks& operator=(const GatheredBlocks&) = delete;
    ~GatheredBlocks() { host::write_at_quietly(file, start, bytes.get(), used); }
    // Makes room for a block of up to `most` bytes: what is gathered is
    // written first when the block might take the buffer past its size.
    void make_room(int64_t most)
    {
        if (used > 0 && int64_t(used) + most > GATHERED_BYTES) write();
    }
    // The buffer, with at least `size` bytes; its first `kept` bytes stay.
    uint8_t* data_of_size(size_t size, size_t kept)
    {
        if (size > room) {
            const size_t grown = std::max({size, 2 * room, size_t(GATHERED_BYTES)});
            std::unique_ptr<uint8_t[]> larger(new uint8_t[grown]);
            if (kept > 0) std::memcpy(larger.get(), bytes.get(), kept);
            bytes = std::move(larger);
            room = grown;
        }
        return bytes.get();
    }
    void write()
    {
        const size_t size = used;
        used = 0;  // a write that fails is not tried again
        host::write_at(file, start, bytes.get(), size);
        start += int64_t(size);
    }
};

// One frame's block, made behind the gathered ones: the outline table, the
// command-offset table, then the rows' command bytes. A failure before the
// block is whole leaves in the file what writing the tables and rows entry
// by entry would have left.
struct FrameBlock {
    GatheredBlocks& gathered;
    size_t first;  // where the block begins in the gathered bytes
    int64_t height;
    size_t used;               // end of the block made so far, in the gathered bytes
    int64_t rows_done = 0;     // rows whose table entries are made
    size_t commands_done = 0;  // command bytes of whole rows
    bool whole = false;

    // `most` is the most the block can take: room for all of it (up to
    // RESERVED_BYTES) is taken at once, so that a large frame's buffer is not
    // grown and copied row by row. Pages the rows never reach are never
    // touched, so they cost nothing.
    FrameBlock(GatheredBlocks& g, int64_t h, int64_t most)
        : gathered(g), first(g.used), height(h), used(first + size_t(8 * h))
    {
        gathered.data_of_size(std::max(used, first + size_t(std::min(most, RESERVED_BYTES))), first);
    }
    FrameBlock(const FrameBlock&) = delete;
    FrameBlock& operator=(const FrameBlock&) = delete;
    ~FrameBlock()
    {
        if (whole) return;
        const uint8_t* block = gathered.bytes.get() + first;
        host::write_at_quietly(gathered.file, start(), block, size_t(4 * rows_done));
        host::write_at_quietly(gathered.file, start() + 4 * height, block + 4 * height,
                               size_t(4 * rows_done));
        host::write_at_quietly(gathered.file, start() + 8 * height, block + 8 * height, commands_done);
    }
    int64_t start() const { return gathered.start + int64_t(first); }  // B, where the block begins
    uint8_t* tables() { return gathered.bytes.get() + first; }
    int64_t end() const { return gathered.start + int64_t(used); }
    // Where the next row's commands go, with `room` bytes free behind it.
    uint8_t* room_for(size_t room) { return gathered.data_of_size(used + room, used) + used; }
    void row_made(const uint8_t* row_end)
    {
        used = size_t(row_end - gathered.bytes.get());
        commands_done = used - first - size_t(8 * height);
    }
    // The block is whole: it joins the gathered ones.
    void gather()
    {
        whole = true;
        gathered.used = used;
    }
};

// The whole of a file that the input check held open, into `bytes`; the
// file is closed then, so that the run holds no more files than it needs.
// Its length is the one the check saw: a file that has changed length since
// is read at its new length, as a file read by name would be.
void read_held(host::File& file, int64_t length, Bytes& bytes)
{
    host::read_held_file(file, length, bytes);
    file = host::File();
}

// The stored row that holds frame row j (1 is the top row), located from the
// end of the file.
const uint8_t* stored_row(const Bytes& bitmap, bool top_down, int64_t height, int64_t stride, int64_t j)
{
    const int64_t from_end = top_down ? height - j + 1 : j;
    const int64_t offset = int64_t(bitmap.size()) - from_end * stride;
    if (offset < 0) fail("bitmap shorter than its rows");
    return bitmap.data() + offset;
}

// A frame's block made before the output file was written, put in place at
// `start`: its record gets its two offsets, its command offsets move by
// `start`. Returns where the next block starts.
int64_t place_made_block(ImageEntry& image, int64_t n, int64_t start, Bytes& table, GatheredBlocks& gathered)
{
    const int64_t h = round_to_int32(image.height);
    const int64_t size = int64_t(image.block.size());
    uint8_t* record = table.data() + FRAME_RECORD_SIZE * n;
    put_i32le(record + 0, int32_t(start + 4 * h));  // +0 command_table_offset
    put_i32le(record + 4, int32_t(start));          // +4 outline_table_offset
    gathered.make_room(size);
    FrameBlock block(gathered, h, size);
    uint8_t* tables = block.tables();
    std::memcpy(tables, image.block.data(), size_t(size));
    for (int64_t j = 0; j < h; ++j) {
        uint8_t* entry = tables + 4 * h + 4 * j;
        put_i32le(entry, int32_t(start + get_i32le(entry)));
    }
    block.rows_done = h;
    block.row_made(tables + size);
    block.gather();
    image.block = Bytes();
    return start + size;
}

// A frame's block from its bands, made ahead, placed behind the gathered
// blocks at `start`; its record gets its two offsets. False, with nothing
// gathered, where a band was not made or the block would end past the
// largest offset: the frame is then made as if there were no bands.
bool place_bands(ImageEntry& image, int64_t n, int64_t start, Bytes& table, GatheredBlocks& gathered,
                 BandEncoder& bands, int64_t& unclassed)
{
    const int32_t w = round_to_int16(image.width);
    const int64_t h = round_to_int32(image.height);
    const int64_t most = h * (8 + int64_t(encoded_row_room(w, OutlineEntry())));
    gathered.make_room(most);
    const size_t first = gathered.used;
    gathered.data_of_size(first + size_t(std::min(most, RESERVED_BYTES)), first);
    size_t end = first + size_t(8 * h);  // where the next band's commands go
    bool whole = start + 8 * h <= INT32_MAX;
    for (int64_t left = bands.bands_of(size_t(n - 1)); left > 0; --left) {
        const MadeBand& band = bands.take();
        whole = whole && band.made && start + int64_t(end - first + band.commands_size) <= INT32_MAX;
        if (whole) {
            uint8_t* tables = gathered.data_of_size(end + band.commands_size, end) + first;
            const size_t row = size_t(band.first_row - 1);
            std::memcpy(tables + 4 * row, band.outlines, size_t(4 * band.rows));
            const int64_t commands_at = start + int64_t(end - first);
            for (size_t k = 0; k < size_t(band.rows); ++k)
                put_i32le(tables + 4 * h + 4 * (row + k), int32_t(commands_at + band.row_starts[k]));
            std::memcpy(tables - first + end, band.commands, band.commands_size);
            end += band.commands_size;
            unclassed += band.unclassed;
        }
        bands.release();
    }
    if (!whole) return false;
    uint8_t* record = table.data() + FRAME_RECORD_SIZE * n;
    put_i32le(record + 0, int32_t(start + 4 * h));  // +0 command_table_offset
    put_i32le(record + 4, int32_t(start));          // +4 outline_table_offset
    gathered.used = end;
    image.image_file = host::File();
    image.mask_file = host::File();
    return true;
}

// A mask file's name as a key that names which differ only in letter case,
// or in the folder separator, share: the same file to the look-up.
std::string mask_key(const std::string& mask_name)
{
    std::string key = host::ascii_upper(mask_name);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

}  // namespace

std::string mask_file_name(const std::string& image_name)
{
    const std::pair<std::string, std::string> parts = split_folder(image_name);
    return parts.first + "S" + (parts.second.empty() ? std::string() : parts.second.substr(1));
}

bool can_make_early(int32_t width, int32_t stored_height)
{
    const int64_t h = stored_height < 0 ? -int64_t(stored_height) : int64_t(stored_height);
    return width >= 0 && width <= MAX_GAP && h <= MAX_FRAME_SIDE;
}

void make_block_early(ImageEntry& image, const Bytes& pixels, const Bytes& mask, Bytes& scratch)
{
    const int32_t w = round_to_int16(image.width);
    const int64_t h = round_to_int32(image.height);
    const int64_t stride = row_stride(w);
    const size_t most = size_t(h * (8 + int64_t(encoded_row_room(w, OutlineEntry()))));
    if (scratch.size() < most) scratch.resize(most);
    uint8_t* tables = scratch.data();
    uint8_t* o = tables + 8 * h;
    for (int64_t j = 1; j <= h; ++j) {
        const uint8_t* mask_row = stored_row(mask, image.mask_top_down, h, stride, j);
        const OutlineEntry outline = scan_outline(mask_row, w);
        uint8_t* entry = tables + 4 * (j - 1);
        put_i16le(entry + 0, outline.left_padding);
        put_i16le(entry + 2, outline.right_padding);
        put_i32le(entry + 4 * h, int32_t(o - tables));
        o = encode_row_at(stored_row(pixels, image.top_down, h, stride, j), mask_row, w, outline, o,
                          image.unclassed);
    }
    image.block.assign(tables, o);
}

void write_frame_bodies(BuildOutput& out, ImageList& images, BandEncoder& bands, const Settings& settings)
{
    int64_t block_start = SLP_HEADER_SIZE + FRAME_RECORD_SIZE * int64_t(images.size());
    Bytes pixels, mask;  // each frame's in turn, storage kept
    // The frame table's records get their two offsets as their blocks get
    // their places; the table is written back whole once.
    PendingWrite table(out.file, 0);
    table.bytes = std::move(out.table);
    GatheredBlocks gathered(out.file, block_start);
    std::set<std::string> masks_counted;  // keys of the mask files whose pixels were counted
    for (size_t i = 0; i < images.size(); ++i) {
        ImageEntry& image = images[i];
        const int64_t n = int64_t(i) + 1;
        const std::string mask_name = mask_file_name(image.name);
        // A mask's pixels of no class, which the encoder counts, are named
        // once, at its first frame.
        const bool counting = !settings.silent && masks_counted.insert(mask_key(mask_name)).second;
        if (image.made && block_start + int64_t(image.block.size()) <= INT32_MAX) {
            block_start = place_made_block(image, n, block_start, table.bytes, gathered);
            if (counting && image.unclassed > 0)
                print_text(console(), mask_name + ": " + std::to_string(image.unclassed) + UNCLASSED,
                           end_line);
            continue;
        }
        int64_t unclassed = 0;
        if (bands.planned(i) && place_bands(image, n, block_start, table.bytes, gathered, bands, unclassed)) {
            block_start = gathered.start + int64_t(gathered.used);
            if (counting && unclassed > 0)
                print_text(console(), mask_name + ": " + std::to_string(unclassed) + UNCLASSED, end_line);
            continue;
        }
        unclassed = 0;
        if (image.mask_file.is_open()) {
            read_held(image.mask_file, image.mask_length, mask);
        } else {
            if (!host::read_file_if_found(mask_name, mask)) refuse_not_found(mask_name);
        }
        if (image.image_file.is_open())
            read_held(image.image_file, image.image_length, pixels);
        else
            host::read_file_into(image.name, pixels);

        const int32_t w = round_to_int16(image.width);
        const int64_t h = round_to_int32(image.height);
        if (w < 0 || h > MAX_FRAME_SIDE) fail("bitmap size outside 0 to 32767");
        const int64_t stride = row_stride(w);
        if (block_start + 8 * h > INT32_MAX) fail("SLP file too large");

        uint8_t* record = table.bytes.data() + FRAME_RECORD_SIZE * n;
        put_i32le(record + 0, int32_t(block_start + 4 * h));  // +0 command_table_offset
        put_i32le(record + 4, int32_t(block_start));          // +4 outline_table_offset

        // The most a row can take: its two table entries and commands with
        // every pixel visible.
        const int64_t most_per_row = 8 + int64_t(encoded_row_room(w, OutlineEntry()));
        gathered.make_room(h * most_per_row);
        FrameBlock block(gathered, h, h * most_per_row);
        for (int64_t j = 1; j <= h; ++j) {
            const uint8_t* pixel_row = stored_row(pixels, image.top_down, h, stride, j);
            const uint8_t* mask_row = stored_row(mask, image.mask_top_down, h, stride, j);
            const OutlineEntry outline = scan_outline(mask_row, w);
            uint8_t* entry = block.tables() + 4 * (j - 1);
            put_i16le(entry + 0, outline.left_padding);
            put_i16le(entry + 2, outline.right_padding);
            const int64_t row_start = block.end();
            if (row_start > INT32_MAX) fail("SLP file too large");
            put_i32le(entry + 4 * h, int32_t(row_start));
            block.rows_done = j;  // the tables' entries for row j are made
            uint8_t* room = block.room_for(encoded_row_room(w, outline));
            block.row_made(encode_row_at(pixel_row, mask_row, w, outline, room, unclassed));
        }
        if (block.end() > INT32_MAX) fail("SLP file too large");
        block_start = block.end();
        block.gather();
        if (counting && unclassed > 0)
            print_text(console(), mask_name + ": " + std::to_string(unclassed) + UNCLASSED, end_line);
    }
    gathered.write();
    table.write();
    host::close_file(out.file);
    if (!settings.silent) print_text(console(), FINISHED, end_line);
}

}  // namespace pixform
