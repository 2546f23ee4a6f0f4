// The bitmap reader: file and information headers, colour table, channel
// masks, and the pixel rows (packed, RLE8, RLE4). All sizes and offsets are
// worked out in 64-bit arithmetic and checked against the file's length
// before anything is read or allocated; no byte outside the file is touched.
#include "bmp/bmp_reader.h"

#include <algorithm>

#include "host/failure.h"

namespace pixform {

namespace {

const char* const NOT_A_BITMAP = "not a bitmap file";
const char* const UNKNOWN_HEADER = "bitmap with an information header of a size no editor writes";
const char* const HEADER_CUT = "bitmap cut short inside its header";
const char* const NEGATIVE_WIDTH = "bitmap with a negative width";
const char* const TOO_LARGE = "bitmap wider or taller than 32767 pixels, which /B cannot use";
const char* const TOO_MANY_PIXELS = "bitmap too large to read";
const char* const UNKNOWN_DEPTH = "bitmap with a number of bits per pixel that is not 1, 4, 8, 16, 24 or 32";
const char* const UNKNOWN_COMPRESSION = "bitmap compressed in a way other than RLE8, RLE4 or bitfields";
const char* const TABLE_CUT = "bitmap cut short inside its colour table";
const char* const MASKS_CUT = "bitmap cut short inside its channel masks";
const char* const MASKS_MISSING = "bitmap that declares channel masks but holds none before its pixel data";
const char* const MASK_EMPTY = "bitmap with a channel mask of no bits";
const char* const MASK_TOO_WIDE = "bitmap with a channel mask wider than its pixels";
const char* const MASK_NOT_ONE_RUN = "bitmap with a channel mask whose bits are not side by side";
const char* const MASKS_OVERLAP = "bitmap whose channel masks share bits";
const char* const DATA_PAST_END = "bitmap whose pixel data would start past the end of the file";
const char* const PIXELS_CUT = "bitmap cut short inside its pixel rows";
const char* const NUMBER_OUTSIDE_TABLE =
    "bitmap with a pixel whose colour number is outside its colour table";

// Compression field values.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

constexpr int64_t FILE_HEADER_SIZE = 14;
constexpr int64_t MASKS_SIZE = 12;  // red, green and blue, 4 bytes each

// What the headers say, every field already checked.
struct Layout {
    int64_t width = 0;
    int64_t height = 0;  // magnitude
    bool top_down = false;
    int bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue, for 16 and 32 bits
    int64_t data_at = 0;
};

// One channel of a packed pixel: where its bits sit and their largest value.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t largest = 0;
};

Channel channel_of(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1) == 0) ++c.shift;
    c.largest = mask >> c.shift;
    return c;
}

// The channel's value scaled to 0..255, rounded to the nearest (5 bits of
// 31 give 255, 16 gives 132). A channel without a mask reads as 0.
uint32_t channel_value(const Channel& c, uint32_t pixel)
{
    if (c.mask == 0) return 0;
    const uint64_t v = (pixel & c.mask) >> c.shift;
    return uint32_t((v * 255 + c.largest / 2) / c.largest);
}

bool known_info_size(int64_t size)
{
    return std::find(std::begin(BMP_INFO_SIZES), std::end(BMP_INFO_SIZES), size) != std::end(BMP_INFO_SIZES);
}

// An OS/2 1.x header has no compression field: every depth is stored as it
// is (16 bits as 5-5-5, as its writers mean it).
bool depth_fits(int bits, uint32_t compression)
{
    switch (compression) {
    case BI_RGB:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8:
        return bits == 8;
    case BI_RLE4:
        return bits == 4;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

// The masks of a bitfields bitmap: each one run of bits inside the pixel,
// none sharing a bit with another, so every channel reads as its own value.
void check_masks(const uint32_t (&masks)[3], int bits)
{
    const uint32_t pixel = bits == 16 ? 0xFFFF : 0xFFFFFFFF;
    for (uint32_t mask : masks) {
        if (mask == 0) fail(MASK_EMPTY);
        if ((mask & ~pixel) != 0) fail(MASK_TOO_WIDE);
        const uint32_t lowest = mask & (0 - mask);
        if (((mask + lowest) & mask) != 0) fail(MASK_NOT_ONE_RUN);  // one run: the carry clears all of it
    }
    if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0)
        fail(MASKS_OVERLAP);
}

// Reads the headers, the masks and the colour table into `layout` and
// `picture`; checks that the pixel data starts inside the file.
void read_headers(const uint8_t* data, int64_t length, int64_t max_pixels, Layout& layout, Picture& picture)
{
    if (length < FILE_HEADER_SIZE + 4 || data[0] != 'B' || data[1] != 'M') fail(NOT_A_BITMAP);  // +0 "BM"
    layout.data_at = get_u32le(data + 10);           // +10 pixel data
    const int64_t info_size = get_u32le(data + 14);  // +14 information header size
    if (!known_info_size(info_size)) fail(UNKNOWN_HEADER);
    if (FILE_HEADER_SIZE + info_size > length) fail(HEADER_CUT);
    const uint8_t* info = data + FILE_HEADER_SIZE;
    const bool core = info_size == 12;
    int64_t stored_height = 0;
    uint32_t colours_used = 0;
    if (core) {
        layout.width = get_u16le(info + 4);   // +18 width, unsigned
        stored_height = get_u16le(info + 6);  // +20 height, unsigned, bottom row first
        layout.bits = get_u16le(info + 10);   // +24 bits per pixel; +22 planes not used
    } else {
        layout.width = get_i32le(info + 4);         // +18 width
        stored_height = get_i32le(info + 8);        // +22 height, negative when top row first
        layout.bits = get_u16le(info + 14);         // +28 bits per pixel; +26 planes not used
        layout.compression = get_u32le(info + 16);  // +30 compression
        colours_used = get_u32le(info + 32);        // +46 colours used; +34..+45 sizes not used
    }
    layout.top_down = stored_height < 0;
    layout.height = stored_height < 0 ? -stored_height : stored_height;  // 64-bit: -INT32_MIN fits
    if (layout.width < 0) fail(NEGATIVE_WIDTH);
    if (layout.width > MAX_PICTURE_SIDE || layout.height > MAX_PICTURE_SIDE) fail(TOO_LARGE);
    if (layout.width * layout.height > max_pixels) fail(TOO_MANY_PIXELS);
    if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 16 && layout.bits != 24 &&
        layout.bits != 32)
        fail(UNKNOWN_DEPTH);
    if (!depth_fits(layout.bits, layout.compression)) fail(UNKNOWN_COMPRESSION);

    if (layout.compression == BI_BITFIELDS || layout.compression == BI_ALPHABITFIELDS) {
        // A 40-byte header is followed by the masks; larger ones hold them
        // at +40 (red, green, blue; alpha is not used). Some writers declare
        // bitfields behind a 40-byte header and store no masks: the pixel
        // data then starts where the masks would be. No default can stand
        // in for them, since such files come with 5-5-5 and 5-6-5 pixels
        // alike.
        const int64_t masks_at = FILE_HEADER_SIZE + 40;
        if (info_size == 40 && layout.data_at < masks_at + MASKS_SIZE) fail(MASKS_MISSING);
        if (masks_at + MASKS_SIZE > length) fail(MASKS_CUT);
        for (int i = 0; i < 3; ++i)
            layout.masks[i] = get_u32le(data + masks_at + 4 * i);  // +54 red, green, blue
        check_masks(layout.masks, layout.bits);
    } else if (layout.bits == 16) {
        layout.masks[0] = 0x7C00;  // 5 bits each, the layout without masks
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else if (layout.bits == 32) {
        layout.masks[0] = 0xFF0000;
        layout.masks[1] = 0x00FF00;
        layout.masks[2] = 0x0000FF;
    }

    if (layout.bits <= 8) {
        const int64_t most = int64_t(1) << layout.bits;
        const int64_t entries = colours_used == 0 ? most : std::min<int64_t>(colours_used, most);
        const int64_t entry_size = core ? 3 : 4;  // blue, green, red (and a byte not used)
        const int64_t table_at = FILE_HEADER_SIZE + info_size;
        if (table_at + entries * entry_size > length) fail(TABLE_CUT);
        for (int64_t i = 0; i < entries; ++i) {
            const uint8_t* e = data + table_at + i * entry_size;
            picture.table.push_back(OPAQUE | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
        }
    }
    if (layout.data_at > length) fail(DATA_PAST_END);
    picture.width = int32_t(layout.width);
    picture.height = int32_t(layout.height);
    picture.bits_per_pixel = layout.bits;
}

// The picture row that the file's row `stored` (0 the first one stored) holds.
int64_t picture_row(const Layout& layout, int64_t stored)
{
    return layout.top_down ? stored : layout.height - 1 - stored;
}

void read_packed(const uint8_t* data, int64_t length, const Layout& layout, Picture& picture)
{
    const int64_t stride = (layout.width * layout.bits + 31) / 32 * 4;  // rows padded to 4 bytes
    if (layout.data_at + stride * layout.height > length) fail(PIXELS_CUT);
    const size_t count = size_t(layout.width * layout.height);
    if (layout.bits <= 8)
        picture.numbers.assign(count, 0);
    else
        picture.colours.assign(count, OPAQUE);
    const Channel red = channel_of(layout.masks[0]), green = channel_of(layout.masks[1]),
                  blue = channel_of(layout.masks[2]);
    const int64_t width = layout.width;
    for (int64_t r = 0; r < layout.height; ++r) {
        const uint8_t* row = data + layout.data_at + r * stride;
        const size_t out_at = size_t(picture_row(layout, r) * width);
        uint8_t* numbers = picture.numbers.data() + (layout.bits <= 8 ? out_at : 0);
        uint32_t* colours = picture.colours.data() + (layout.bits > 8 ? out_at : 0);
        switch (layout.bits) {  // one loop per depth: no choice made per pixel
        case 1:
            for (int64_t x = 0; x < width; ++x)
                numbers[x] = uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);  // leftmost pixel in the top bit
            break;
        case 4:
            for (int64_t x = 0; x < width; ++x)
                numbers[x] = uint8_t((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
            break;
        case 8:
            for (int64_t x = 0; x < width; ++x) numbers[x] = row[x];
            break;
        case 24:
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* p = row + 3 * x;  // blue, green, red
                colours[x] = OPAQUE | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            break;
        default:
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t v = layout.bits == 16 ? get_u16le(row + 2 * x) : get_u32le(row + 4 * x);
                colours[x] = OPAQUE | channel_value(red, v) << 16 | channel_value(green, v) << 8 |
                             channel_value(blue, v);
            }
        }
    }
}

// Run-length rows. A pair (n > 0, c) is n pixels of c (RLE4: the two
// numbers in c's nibbles in turn); (0, 0) ends a row, (0, 1) the bitmap,
// (0, 2, dx, dy) moves right and up; (0, n >= 3) is followed by n pixels
// stored as they are, padded to an even number of bytes. Pixels that no
// pair sets keep number 0; pixels beyond the row's end are dropped, as
// other readers do. Data that ends before the last row is cut short.
void read_run_length(const uint8_t* data, int64_t length, const Layout& layout, Picture& picture)
{
    picture.numbers.assign(size_t(layout.width * layout.height), 0);
    const bool four = layout.compression == BI_RLE4;
    int64_t at = layout.data_at, x = 0, y = 0;
    auto put = [&](uint8_t number) {
        if (x < layout.width && y < layout.height)
            picture.numbers[size_t(picture_row(layout, y) * layout.width + x)] = number;
        ++x;
    };
    while (y < layout.height) {
        if (at + 2 > length) fail(PIXELS_CUT);
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? uint8_t((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > length) fail(PIXELS_CUT);
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const int64_t bytes = four ? (value + 1) / 2 : value;
            const int64_t padded = (bytes + 1) / 2 * 2;
            if (at + padded > length) fail(PIXELS_CUT);
            for (int i = 0; i < value; ++i) {
                const uint8_t b = data[at + (four ? i / 2 : i)];
                put(four ? uint8_t((i & 1) ? b & 15 : b >> 4) : b);
            }
            at += padded;
        }
    }
}

}  // namespace

Picture read_bmp(const uint8_t* data, size_t size, int64_t max_pixels)
{
    const int64_t length = int64_t(size);
    Layout layout;
    Picture picture;
    read_headers(data, length, max_pixels, layout, picture);
    if (layout.compression == BI_RLE8 || layout.compression == BI_RLE4)
        read_run_length(data, length, layout, picture);
    else
        read_packed(data, length, layout, picture);
    const size_t entries = picture.table.size();
    if (entries > 0 && entries < 256)
        for (uint8_t n : picture.numbers)
            if (n >= entries) fail(NUMBER_OUTSIDE_TABLE);
    return picture;
}

}  // namespace pixform
