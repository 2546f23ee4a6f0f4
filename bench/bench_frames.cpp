// The synthetic frames and the benchmark-side SLP writer. The writer uses
// the library's outline scan, and for RUNS_ONLY its run encoder; the copy
// commands are written here.
#include "bench_frames.h"

#include <cmath>

#include "slp/decode_row.h"
#include "slp/encode_row.h"
#include "slp/slp_layout.h"

namespace pixform::bench {

namespace {

// Writes one pixel and mask value n times; with n of 0 or less it touches nothing.
void put_run(uint8_t* pixels, uint8_t* mask, int32_t n, uint8_t pixel, uint8_t mask_value)
{
    for (int32_t i = 0; i < n; ++i) {
        pixels[i] = pixel;
        mask[i] = mask_value;
    }
}

// One sprite-like row between `left` and `right` (exclusive).
void realistic_row(uint8_t* pixels, uint8_t* mask, int32_t left, int32_t right, Random& random)
{
    // Each pass draws a kind by percentage and lays one piece, cut at `right`. The piece is at
    // least one pixel long, so the loop ends; with left >= right nothing is drawn.
    int32_t x = left;
    while (x < right) {
        const int32_t kind = random.in(0, 99);
        int32_t n = 0;
        if (kind < 45) {  // a colour list
            n = std::min(random.in(4, 40), right - x);
            for (int32_t i = 0; i < n; ++i) {
                pixels[x + i] = uint8_t(random.in(1, 255));
                mask[x + i] = MASK_OPAQUE;
            }
        } else if (kind < 60) {  // a fill
            n = std::min(random.in(3, 24), right - x);
            put_run(pixels + x, mask + x, n, uint8_t(random.in(1, 255)), MASK_OPAQUE);
        } else if (kind < 66) {  // a player colour list
            n = std::min(random.in(2, 8), right - x);
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t c = uint8_t(random.in(0, 7));
                // Pixel and mask carry the same shade c, each on its own base.
                pixels[x + i] = uint8_t(c + 16);
                mask[x + i] = uint8_t(c + MASK_PLAYER_BASE);
            }
        } else if (kind < 70) {  // a player colour fill
            n = std::min(random.in(2, 10), right - x);
            const uint8_t c = uint8_t(random.in(0, 7));
            put_run(pixels + x, mask + x, n, uint8_t(c + 16), uint8_t(c + MASK_PLAYER_BASE));
        } else if (kind < 80) {  // shadow
            n = std::min(random.in(4, 30), right - x);
            put_run(pixels + x, mask + x, n, MASK_SHADOW, MASK_SHADOW);
        } else {  // a short gap
            n = std::min(random.in(1, 6), right - x);
            put_run(pixels + x, mask + x, n, 0, MASK_TRANSPARENT);
        }
        x += n;
    }
}

// Puts a count of 1 to 15 in the high four bits of the command byte, and a larger one in a byte of
// its own: command 0x07 gives 0xC7 for n = 12, but 0x07 0x14 for n = 20. n must be 1 to 255, as a
// zero high half announces the count byte.
void append_counted(Bytes& out, uint8_t command, int32_t n)
{
    if (n <= 15) {
        out.push_back(uint8_t(n * 16 + command));
    } else {
        out.push_back(command);
        out.push_back(uint8_t(n));
    }
}

// Colour list of n pixels from `colours`, in SmallCopy and LargeCopy pieces.
void append_copy(Bytes& out, const uint8_t* colours, int32_t n)
{
    // A piece of up to 63 pixels takes one command byte, a longer one 12 bits of count: 300 gives
    // 0x12 0x2C. 4095 is the most those 12 bits hold. With n = 0 nothing is written, which the
    // caller relies on for empty lists.
    while (n > 0) {
        const int32_t piece = n > 4095 ? 4095 : n;
        if (piece <= 63) {
            out.push_back(uint8_t(piece * 4));
        } else {
            out.push_back(uint8_t((piece / 256) * 16 + 2));
            out.push_back(uint8_t(piece % 256));
        }
        out.insert(out.end(), colours, colours + piece);
        colours += piece;
        n -= piece;
    }
}

// Counts the first value without reading it, so `from` must lie before `end` and the result is at
// least 1.
int32_t same_run(const uint8_t* values, int32_t from, int32_t end)
{
    int32_t n = 1;
    while (from + n < end && values[from + n] == values[from]) ++n;
    return n;
}

// Walks the row between its paddings, groups pixels of one class and writes each group as
// commands. Shadow and player commands are made from the mask alone; `pixels` is read just for
// opaque groups.
void encode_with_copies(const uint8_t* pixels, const uint8_t* mask, int32_t width, OutlineEntry outline,
                        Bytes& out)
{
    // Such a row gets no bytes at all, not even END_OF_ROW, so its command offset equals that of
    // the next row.
    if (outline.right_padding < 0) return;
    const int32_t end = width - outline.right_padding;
    int32_t k = outline.left_padding;
    while (k < end) {
        const uint8_t m = mask[k];
        int32_t n = 1;
        // Mask values from 16 to 31 join into one group even when they differ, so that mixed
        // player shades can share one list.
        while (k + n < end &&
               (mask[k + n] == m || (m >= 16 && m < 32 && mask[k + n] >= 16 && mask[k + n] < 32)))
            ++n;
        // The longer form of the other commands has a single count byte. A run of 300 is written
        // as 255, and the next pass takes the remaining 45. Gaps have a 12-bit count and need no
        // cut here.
        if (n > 255 && m != MASK_TRANSPARENT) n = 255;
        if (m == MASK_OPAQUE) {
            // Runs of three or more equal colours become a Fill, the rest lists.
            int32_t i = k;
            // Colours from list_start up to i are still unwritten. The colours 5 9 9 9 7 come out
            // as 04 05, then 37 09, then 04 07.
            int32_t list_start = k;
            while (i < k + n) {
                const int32_t same = same_run(pixels, i, k + n);
                if (same >= 3) {
                    append_copy(out, pixels + list_start, i - list_start);
                    append_counted(out, 0x07, same);
                    out.push_back(pixels[i]);
                    list_start = i + same;
                }
                i += same;
            }
            // Writes what follows the last Fill, or the whole group if there was none.
            append_copy(out, pixels + list_start, k + n - list_start);
        } else if (m == MASK_SHADOW) {
            append_counted(out, 0x0B, n);
        } else if (m == MASK_TRANSPARENT) {
            // A gap of 10 gives 0x29, one of 300 gives 0x13 0x2C.
            if (n <= 63) {
                out.push_back(uint8_t(n * 4 + 1));
            } else {
                out.push_back(uint8_t((n / 256) * 16 + 3));
                out.push_back(uint8_t(n % 256));
            }
        } else if (same_run(mask, k, k + n) == n && n >= 3) {
            // One shade for the whole group needs a single shade byte; the list below stores one
            // for each pixel.
            append_counted(out, 0x0A, n);
            out.push_back(uint8_t(m - MASK_PLAYER_BASE));
        } else {
            append_counted(out, 0x06, n);
            for (int32_t i = 0; i < n; ++i) out.push_back(uint8_t(mask[k + i] - MASK_PLAYER_BASE));
        }
        k += n;
    }
    out.push_back(END_OF_ROW);
}

}  // namespace

Frame make_frame(int32_t width, int32_t height, Content content, uint32_t seed)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    // Zero is the ground state: skipped rows and pixels keep it in both buffers.
    frame.pixels.assign(size_t(width) * size_t(height), 0);
    frame.mask.assign(size_t(width) * size_t(height), 0);
    // The product wraps at 32 bits. Adding 1 keeps seed 0 from giving state 0, which a xorshift
    // can never leave.
    Random random{seed * 2654435761u + 1};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* pixels = frame.pixels.data() + size_t(y) * size_t(width);
        uint8_t* mask = frame.mask.data() + size_t(y) * size_t(width);
        if (content == Content::REALISTIC) {
            // An oval sprite with a few empty rows above and below it.
            const double dy = (y + 0.5 - height / 2.0) / (height * 0.46);
            // At height 200 this leaves rows 0 to 7 and 192 to 199 empty. It also keeps the square
            // root below above zero.
            if (dy <= -1 || dy >= 1) continue;
            const double half = width * 0.46 * std::sqrt(1 - dy * dy);
            // Each edge is shifted by up to two pixels, then held inside the row.
            const int32_t left = std::max(0, int32_t(width / 2.0 - half) + random.in(-2, 2));
            const int32_t right = std::min(width, int32_t(width / 2.0 + half) + random.in(-2, 2));
            realistic_row(pixels, mask, left, right, random);
        } else {
            for (int32_t x = 0; x < width; ++x) {
                // Colours run from 1 to 200 and differ between neighbours, also where they wrap
                // from 200 to 1.
                const uint8_t colour = uint8_t(1 + (x + y) % 200);
                if (content == Content::ONE_PIXEL_FILLS) {
                    pixels[x] = colour;
                    mask[x] = MASK_OPAQUE;
                    continue;
                }
                switch ((x + y) % 4) {
                case 0:
                    pixels[x] = colour, mask[x] = MASK_OPAQUE;
                    break;
                case 1:
                    pixels[x] = MASK_SHADOW, mask[x] = MASK_SHADOW;
                    break;
                case 2:
                    pixels[x] = 19, mask[x] = 3 + MASK_PLAYER_BASE;
                    break;
                default:
                    break;  // transparent
                }
            }
        }
    }
    return frame;
}

// Lays out the header, all frame records, then for each frame its outline table, its command
// offset table and its rows' commands.
Bytes make_slp(const std::vector<Frame>& frames, Storage storage)
{
    const int64_t count = int64_t(frames.size());
    Bytes out(size_t(SLP_HEADER_SIZE + FRAME_RECORD_SIZE * count), 0);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(SLP_VERSION[i]);  // +0 version
    put_i32le(out.data() + 4, int32_t(count));                             // +4 frame_count
    for (int64_t n = 1; n <= count; ++n) {
        const Frame& frame = frames[size_t(n - 1)];
        const int64_t block = int64_t(out.size());
        const int64_t h = frame.height;
        // Counting n from 1 steps over the header. The pointer holds only until `out` next grows,
        // so the record is filled before the resize.
        uint8_t* record = out.data() + FRAME_RECORD_SIZE * n;
        put_i32le(record + 0, int32_t(block + 4 * h));  // +0 command_table_offset
        put_i32le(record + 4, int32_t(block));          // +4 outline_table_offset
        put_i32le(record + 16, frame.width);            // +16 width
        put_i32le(record + 20, frame.height);           // +20 height
        put_i32le(record + 24, frame.width / 2);        // +24 center_x
        put_i32le(record + 28, frame.height - 5);       // +28 center_y
        // Makes room for both tables, 4 bytes per row each: with 200 rows the commands start 1600
        // bytes after `block`.
        out.resize(size_t(block + 8 * h), 0);
        for (int64_t r = 0; r < h; ++r) {
            const uint8_t* pixels = frame.pixels.data() + size_t(r) * size_t(frame.width);
            const uint8_t* mask = frame.mask.data() + size_t(r) * size_t(frame.width);
            const OutlineEntry outline = scan_outline(mask, frame.width);
            // out.data() is fetched anew for each write because encoding the previous row may have
            // moved the buffer.
            put_i16le(out.data() + block + 4 * r, outline.left_padding);
            put_i16le(out.data() + block + 4 * r + 2, outline.right_padding);
            // Taken before the row is encoded, so it is the file offset of the row's first
            // command.
            put_i32le(out.data() + block + 4 * h + 4 * r, int32_t(out.size()));
            if (storage == Storage::COPIES)
                encode_with_copies(pixels, mask, frame.width, outline, out);
            else
                encode_row(pixels, mask, frame.width, outline, out);
        }
    }
    return out;
}

int64_t pixel_count(const std::vector<Frame>& frames)
{
    int64_t total = 0;
    // Widened before the multiplication, so a large frame does not overflow 32 bits.
    for (const Frame& frame : frames) total += int64_t(frame.width) * frame.height;
    return total;
}

}  // namespace pixform::bench
