// The PNG front: a walk over the chunks for the header, palette and
// transparency, then stb_image for the pixels. stb_image gives a palette
// image only as colours, so its numbers are read through a copy whose
// palette entry n is the colour (n, 0, 0).
#include "png/png_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "host/failure.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace pixform {

namespace {

const char* const DAMAGED = "damaged or unsupported PNG file";
const char* const TOO_LARGE = "PNG image wider or taller than 32767 pixels, which /B cannot use";
const char* const TOO_LARGE_TO_DECODE = "PNG image too large to decode";
const char* const NUMBER_OUTSIDE_TABLE = "PNG image with a pixel whose colour number is outside its palette";

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int COLOUR_GREY = 0;
constexpr int COLOUR_PALETTE = 3;
constexpr int COLOUR_GREY_ALPHA = 4;

uint32_t get_u32be(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void append_u32be(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The CRC that closes a chunk (over its type and data), bit by bit: a
// palette chunk is at most 772 bytes.
uint32_t chunk_crc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFF;
}

// What the chunk walk finds. Offsets are of a chunk's first byte (its length).
struct Chunks {
    int64_t width = 0, height = 0;
    int depth = 0, colour_type = 0;
    int64_t palette_at = -1, palette_length = 0;
    int64_t alpha_at = -1, alpha_length = 0;  // tRNS
    bool empty_data = false;                  // an IDAT chunk of no bytes
};

Chunks walk_chunks(const uint8_t* data, int64_t size)
{
    Chunks c;
    int64_t at = 8;
    bool first = true;
    while (at < size) {
        // A chunk cut short, or longer than the rest of the file, is refused
        // here: stb_image would take memory for the length it declares
        // before it finds the data short, and read the piece it has.
        if (at + 12 > size) fail(DAMAGED);
        const int64_t length = get_u32be(data + at);  // +0 data length, +4 type, +8 data, then the CRC
        if (length > size - at - 12) fail(DAMAGED);
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) fail(DAMAGED);
            c.width = get_u32be(body);       // +0 width
            c.height = get_u32be(body + 4);  // +4 height
            c.depth = body[8];               // +8 bits per channel
            c.colour_type = body[9];         // +9 colour type
            first = false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (c.palette_at >= 0) fail(DAMAGED);
            c.palette_at = at;
            c.palette_length = length;
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            c.alpha_at = at;
            c.alpha_length = length;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            c.empty_data = c.empty_data || length == 0;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    if (first) fail(DAMAGED);
    return c;
}

// The palette chunk that numbers the entries: 256 entries (n, 0, 0), so a
// pixel's red is its number; its CRC made anew.
Bytes numbering_palette()
{
    Bytes chunk;
    append_u32be(chunk, 256 * 3);
    chunk.insert(chunk.end(), {'P', 'L', 'T', 'E'});
    for (int n = 0; n < 256; ++n) chunk.insert(chunk.end(), {uint8_t(n), 0, 0});
    append_u32be(chunk, chunk_crc(chunk.data() + 4, chunk.size() - 4));
    return chunk;
}

// The file as stb_image gets it when it cannot take it as it stands: the
// palette replaced by the numbering one, and IDAT chunks of no bytes left
// out (they hold nothing, and stb_image copies such a chunk from a null
// pointer, which is undefined). Bytes after IEND or a chunk cut short stay.
Bytes decoding_copy(const uint8_t* data, size_t size, bool numbered)
{
    Bytes copy(data, data + 8);
    const int64_t length_of_file = int64_t(size);
    int64_t at = 8;
    while (at + 12 <= length_of_file) {
        const int64_t length = get_u32be(data + at);
        if (length > length_of_file - at - 12) break;
        const uint8_t* type = data + at + 4;
        const int64_t end = at + 12 + length;
        if (numbered && std::memcmp(type, "PLTE", 4) == 0) {
            const Bytes chunk = numbering_palette();
            copy.insert(copy.end(), chunk.begin(), chunk.end());
        } else if (length != 0 || std::memcmp(type, "IDAT", 4) != 0) {
            copy.insert(copy.end(), data + at, data + end);
        }
        at = end;
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    copy.insert(copy.end(), data + at, data + size);
    return copy;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
using Pixels = std::unique_ptr<stbi_uc, StbFree>;

// Decodes to `channels` bytes a pixel; `numbered`: with the numbering palette.
Pixels decode(const uint8_t* data, size_t size, int channels, const Chunks& chunks, bool numbered = false)
{
    Bytes copy;
    if (numbered || chunks.empty_data) {
        copy = decoding_copy(data, size, numbered);
        data = copy.data();
        size = copy.size();
    }
    // stb_image counts the bytes of its output in an int; a larger output
    // would come back as memory it could not get.
    if (size > size_t(INT_MAX) || chunks.width * chunks.height * channels > INT_MAX)
        fail(TOO_LARGE_TO_DECODE);
    int width = 0, height = 0, in_file = 0;
    Pixels pixels(stbi_load_from_memory(data, int(size), &width, &height, &in_file, channels));
    if (!pixels) {
        // A memory request refused is no fault of the file: it fails as
        // every allocation of the program does.
        const char* why = stbi_failure_reason();
        if (why != nullptr && std::strcmp(why, "outofmem") == 0) throw std::bad_alloc();
        fail(why != nullptr && std::strcmp(why, "too large") == 0 ? TOO_LARGE_TO_DECODE : DAMAGED);
    }
    if (width != chunks.width || height != chunks.height) fail(DAMAGED);
    return pixels;
}

// The palette image's numbers: the red of each pixel under the numbering
// palette.
Bytes palette_numbers(const uint8_t* data, size_t size, const Chunks& chunks)
{
    const Pixels pixels = decode(data, size, 3, chunks, true);
    const size_t count = size_t(chunks.width * chunks.height);
    Bytes numbers(count);
    for (size_t i = 0; i < count; ++i) numbers[i] = pixels.get()[3 * i];
    return numbers;
}

}  // namespace

bool is_png(const uint8_t* data, size_t size)
{
    return size >= sizeof SIGNATURE && std::memcmp(data, SIGNATURE, sizeof SIGNATURE) == 0;
}

Picture read_png(const uint8_t* data, size_t size)
{
    if (!is_png(data, size)) fail(DAMAGED);
    const Chunks chunks = walk_chunks(data, int64_t(size));
    if (chunks.width > MAX_PICTURE_SIDE || chunks.height > MAX_PICTURE_SIDE) fail(TOO_LARGE);
    if (chunks.width == 0 || chunks.height == 0) fail(DAMAGED);
    Picture picture;
    picture.width = int32_t(chunks.width);
    picture.height = int32_t(chunks.height);
    const size_t count = size_t(chunks.width * chunks.height);

    if (chunks.colour_type == COLOUR_PALETTE) {
        picture.bits_per_pixel = chunks.depth;
        if (chunks.palette_at < 0 || chunks.palette_length % 3 != 0 || chunks.palette_length == 0 ||
            chunks.palette_length > 256 * 3)
            fail(DAMAGED);
        const int64_t entries = chunks.palette_length / 3;
        if (chunks.alpha_at >= 0 && (chunks.alpha_at < chunks.palette_at || chunks.alpha_length > entries))
            fail(DAMAGED);
        const uint8_t* rgb = data + chunks.palette_at + 8;
        for (int64_t n = 0; n < entries; ++n) {
            const uint8_t* e = rgb + 3 * n;
            const uint32_t alpha =
                chunks.alpha_at >= 0 && n < chunks.alpha_length ? data[chunks.alpha_at + 8 + n] : 255;
            picture.table.push_back(alpha << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2]);
        }
        picture.numbers = palette_numbers(data, size, chunks);
        for (uint8_t n : picture.numbers)
            if (n >= entries) fail(NUMBER_OUTSIDE_TABLE);
        return picture;
    }

    if (chunks.colour_type == COLOUR_GREY && chunks.depth == 8) {
        // Grey and alpha: the alpha is 0 only for the one grey that tRNS names.
        picture.bits_per_pixel = 8;
        const Pixels pixels = decode(data, size, 2, chunks);
        picture.table.resize(256);
        for (uint32_t g = 0; g < 256; ++g) picture.table[g] = OPAQUE | g << 16 | g << 8 | g;
        picture.numbers.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t grey = pixels.get()[2 * i];
            picture.numbers[i] = grey;
            if (pixels.get()[2 * i + 1] == 0) picture.table[grey] &= 0xFFFFFF;
        }
        return picture;
    }

    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};  // per colour type
    picture.bits_per_pixel = chunks.colour_type <= 6 ? chunks.depth * channels[chunks.colour_type] : 0;
    if (chunks.colour_type == COLOUR_GREY || chunks.colour_type == COLOUR_GREY_ALPHA) {
        // Grey and alpha only: half the memory of four channels, so a grey
        // image of 32767 x 32767 stays inside what stb_image can decode.
        const Pixels pixels = decode(data, size, 2, chunks);
        picture.colours.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t grey = pixels.get()[2 * i];
            picture.colours[i] = uint32_t(pixels.get()[2 * i + 1]) << 24 | grey << 16 | grey << 8 | grey;
        }
        return picture;
    }
    const Pixels pixels = decode(data, size, 4, chunks);
    picture.colours.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = pixels.get() + 4 * i;  // red, green, blue, alpha
        picture.colours[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return picture;
}

}  // namespace pixform
