// The header check of /B's input bitmaps. Only the bit depth, the
// compression and the colour table are looked at; the rows are located from
// the end of the file, whatever the header says about them.
#include "bmp/bmp_header_check.h"

#include <cstring>

#include "bmp/bmp_template.h"
#include "host/bytes.h"

namespace pixform {

namespace {

constexpr size_t BMP_INFO_SIZE_AT = 14;
constexpr size_t BMP_BITS_AT = 28;
constexpr size_t BMP_COMPRESSION_AT = 30;
constexpr size_t BMP_COLOURS_USED_AT = 46;
constexpr size_t BMP_CHECKED_FIELDS_END = 34;  // the compression field's last byte + 1
constexpr size_t BMP_PALETTE_AT = 54;          // in the template, behind a 40-byte information header
constexpr int64_t PALETTE_BYTES = 256 * 4;

bool is_checked(const uint8_t* head, size_t size)
{
    return size >= BMP_CHECKED_FIELDS_END && head[0] == 'B' && head[1] == 'M';
}

bool is_8_bit_uncompressed(const uint8_t* head)
{
    return get_u16le(head + BMP_BITS_AT) == 8 && get_u32le(head + BMP_COMPRESSION_AT) == 0;
}

int64_t colour_table_start(const uint8_t* head) { return 14 + int64_t(get_u32le(head + BMP_INFO_SIZE_AT)); }

// An 8-bit table holds 256 entries unless the header counts fewer in use.
int64_t colour_entries(const uint8_t* head, size_t size)
{
    if (size < BMP_COLOURS_USED_AT + 4) return 256;
    const uint32_t used = get_u32le(head + BMP_COLOURS_USED_AT);
    return used == 0 || used > 256 ? 256 : int64_t(used);
}

}  // namespace

int64_t colour_table_end(const uint8_t* head, size_t size)
{
    if (!is_checked(head, size) || !is_8_bit_uncompressed(head)) return 0;
    return colour_table_start(head) + 4 * colour_entries(head, size);
}

BitmapHeader check_bitmap_header(const uint8_t* head, size_t size)
{
    if (!is_checked(head, size)) return BitmapHeader::UNCHECKED;
    if (!is_8_bit_uncompressed(head)) return BitmapHeader::NOT_8_BIT;
    const int64_t start = colour_table_start(head);
    const int64_t entries = colour_entries(head, size);
    // A whole table as this program writes it, compared at once; any other
    // (fourth bytes that are not 0 among them) entry by entry below.
    if (entries == 256 && start + PALETTE_BYTES <= int64_t(size) &&
        std::memcmp(head + start, bmp_template() + BMP_PALETTE_AT, size_t(PALETTE_BYTES)) == 0)
        return BitmapHeader::GAME_PALETTE;
    for (int64_t i = 0; i < entries; ++i) {
        const uint32_t rgb = palette_colour(int(i));
        const uint8_t game[3] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};  // blue, green, red
        for (int64_t k = 0; k < 3; ++k) {  // the fourth byte of an entry is not a colour
            const int64_t at = start + 4 * i + k;
            if (at >= int64_t(size)) return BitmapHeader::GAME_PALETTE;
            if (head[at] != game[k]) return BitmapHeader::OWN_PALETTE;
        }
    }
    return BitmapHeader::GAME_PALETTE;
}

}  // namespace pixform
