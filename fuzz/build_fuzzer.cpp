// Fuzz target: a whole /B build of one to three images from fuzzed bitmap
// bytes and a fuzzed centre file, then /X of the built file, run through the
// commands' own entry points in a temporary folder. A build that ends
// normally must give a file that extracts into the same pixels and classes.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/build_slp.h"
#include "commands/extract.h"
#include "front/settings.h"
#include "host/failure.h"
#include "text/print_items.h"

namespace {

constexpr int32_t CENTER_FLOOR = -2100000000;

void empty_folder()
{
    DIR* dir = opendir(".");
    if (!dir) std::abort();
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") unlink(name.c_str());
    }
    closedir(dir);
}

std::string& folder_name()
{
    static std::string name;
    return name;
}

// At exit (the end of a run, or of a replay): the folder emptied and removed.
void remove_work_folder()
{
    if (chdir(folder_name().c_str()) != 0) return;
    empty_folder();
    if (chdir("/") == 0) rmdir(folder_name().c_str());
}

// The folder the run began in, open: libFuzzer and the replay read the
// corpus and write new inputs by the names they were given, relative ones
// too, so every input goes back to it at its end.
int start_folder()
{
    static const int folder = open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0) std::abort();
    return folder;
}

// One folder for the whole process, in TMPDIR (else /tmp), emptied before
// every input and removed at exit. The host layer keeps folder listings for
// the run, so the files' names stay the same from input to input and only
// their contents change.
void enter_work_folder()
{
    start_folder();
    if (folder_name().empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pixform-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()) || chdir(name.data()) != 0) std::abort();
        char* absolute = getcwd(nullptr, 0);  // a TMPDIR relative to where the run began holds from anywhere
        if (!absolute) std::abort();
        folder_name() = absolute;
        std::free(absolute);
        std::atexit(remove_work_folder);
    }
    if (chdir(folder_name().c_str()) != 0) std::abort();
}

void leave_work_folder()
{
    if (fchdir(start_folder()) != 0) std::abort();
}

void put_file(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::vector<uint8_t> get_file(const char* name)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(name, "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// Bytes past the end read as 0, as the program reads a bitmap's size.
int32_t get_i32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        if (at + i < bytes.size()) value |= uint32_t(bytes[at + i]) << (8 * i);
    return int32_t(value);
}

void put_i32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// A later frame's bitmap, made from the first frame's by a shape byte: below
// 128 its rows (the last height x stride bytes) repeated 1 + shape times, so
// that the frame may be cut into several bands; from 128 on the same bytes
// with the height (shape - 128) % (height + 1), the frame's last rows only.
// A file too short to hold its size or its rows is kept as it is.
std::vector<uint8_t> reshaped(const uint8_t* data, size_t size, uint8_t shape)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size < 26) return bytes;
    const int64_t w = get_i32(bytes, 18), stored_height = get_i32(bytes, 22);
    const int64_t h = stored_height < 0 ? -stored_height : stored_height;
    if (w < 0 || w > 4095 || h > 32767) return bytes;
    const int64_t rows_size = h * ((w + 3) / 4 * 4);
    if (rows_size > int64_t(size)) return bytes;
    const int sign = stored_height < 0 ? -1 : 1;
    if (shape >= 128) {
        put_i32(bytes, 22, int32_t(sign * ((shape - 128) % (h + 1))));
        return bytes;
    }
    // At most 2^18 bytes of rows and 32767 rows, so that runs stay fast.
    int64_t times = 1 + shape;
    if (rows_size > 0) times = std::min<int64_t>(times, (int64_t(1) << 18) / rows_size);
    if (h > 0) times = std::min<int64_t>(times, 32767 / h);
    times = std::max<int64_t>(times, 1);
    const uint8_t* rows = data + size - size_t(rows_size);
    for (int64_t t = 1; t < times; ++t) bytes.insert(bytes.end(), rows, rows + rows_size);
    put_i32(bytes, 22, int32_t(sign * h * times));
    return bytes;
}

// Frame n that came back from the built file must show every mask class of
// its input at its place: opaque pixels with their colour, shadow, player
// colours for the player; transparent and no-class positions as 0.
void check_round_trip(int n, int player, bool control_files)
{
    const std::string number = std::to_string(n);
    const std::vector<uint8_t> image = get_file(("G00" + number + ".BMP").c_str());
    const std::vector<uint8_t> mask = get_file(("S00" + number + ".BMP").c_str());
    const int64_t w = get_i32(image, 18), stored_height = get_i32(image, 22);
    const int64_t h = stored_height < 0 ? -stored_height : stored_height;
    const int64_t stride = (w + 3) / 4 * 4;
    const std::vector<uint8_t> got_image = get_file(("G.SLP0" + number + ".BMP").c_str());
    const std::vector<uint8_t> got_mask = get_file(("S.SLP0" + number + ".BMP").c_str());
    if (got_image.empty()) {  // only a centre at or below the floor exports nothing
        const std::vector<uint8_t> built = get_file("OUT.SLP");
        const size_t record = 32 + 32 * size_t(n - 1);
        if (get_i32(built, record + 24) > CENTER_FLOOR && get_i32(built, record + 28) > CENTER_FLOOR)
            std::abort();
        return;
    }
    if (int64_t(got_image.size()) != 1078 + h * stride) std::abort();
    if (control_files && got_mask.size() != got_image.size()) std::abort();
    for (int64_t j = 1; j <= h; ++j) {  // frame row j, 1 the top row
        const int64_t from_end = stored_height < 0 ? h - j + 1 : j;
        const uint8_t* in_pixels = image.data() + image.size() - from_end * stride;
        const uint8_t* in_mask = mask.data() + mask.size() - from_end * stride;
        const size_t out_at = size_t(1078 + (h - j) * stride);
        for (int64_t k = 0; k < w; ++k) {
            const uint8_t m = in_mask[k];
            uint8_t pixel = 0, mask_class = 0;
            if (m == 255) {
                pixel = in_pixels[k];
                mask_class = 255;
            } else if (m == 120) {
                pixel = mask_class = 120;
            } else if (m >= 16 && m <= 25) {
                pixel = uint8_t(m - 16 + 16 * player);
                mask_class = m;
            }
            if (got_image[out_at + size_t(k)] != pixel) std::abort();
            if (control_files && got_mask[out_at + size_t(k)] != mask_class) std::abort();
        }
    }
}

// Runs one command; true when it ended normally or by the program's own end.
bool run_command(void (*command)(pixform::ArgumentList&, const pixform::Settings&), const char* name,
                 const pixform::Settings& settings, int frames, bool& ended)
{
    pixform::ArgumentList arguments;
    arguments.slot[1] = name;
    arguments.slot[2] = "OUT";
    for (int n = 1; n <= frames; ++n) arguments.slot[size_t(2 + n)] = "G00" + std::to_string(n);
    ended = false;
    try {
        command(arguments, settings);
    } catch (const pixform::ProgramEnd&) {
        ended = true;
    } catch (const pixform::Failure&) {
        return false;
    }
    return true;
}

// One input, in the work folder.
void build_and_extract(const uint8_t* data, size_t size)
{
    // Byte 0: bit 0 splits the bitmap bytes into an image and a different
    // mask, bit 1 sets /N, bit 2 adds a second frame and then bit 3 a third,
    // the high nibble picks the player. Byte 1: the centre file's length,
    // then its bytes, then the bitmap bytes; with more frames, the input's
    // last byte (and the one before it) shapes frame 2 (and 3) from frame 1
    // (`reshaped`), with the same centre file.
    empty_folder();
    pixform::console().to_stdout = false;
    const uint8_t flags = data[0];
    const int frames = (flags & 4) ? ((flags & 8) ? 3 : 2) : 1;
    if (size < 2 + size_t(frames - 1)) return;
    const uint8_t* shapes = data + size - (frames - 1);
    size -= size_t(frames - 1);
    const size_t centre_length = data[1] < size - 2 ? data[1] : size - 2;
    const uint8_t* centre = data + 2;
    const uint8_t* bitmap = centre + centre_length;
    const size_t bitmap_length = size - 2 - centre_length;
    const size_t image_length = (flags & 1) ? bitmap_length / 2 : bitmap_length;
    const uint8_t* mask = (flags & 1) ? bitmap + image_length : bitmap;
    const size_t mask_length = bitmap_length - ((flags & 1) ? image_length : 0);
    for (int n = 1; n <= frames; ++n) {
        const std::string number = std::to_string(n);
        const uint8_t shape = n == 1 ? 0 : shapes[frames - n];
        const std::vector<uint8_t> image_bytes = reshaped(bitmap, image_length, shape);
        const std::vector<uint8_t> mask_bytes = reshaped(mask, mask_length, shape);
        put_file(("C00" + number + ".TXT").c_str(), centre, centre_length);
        put_file(("G00" + number + ".BMP").c_str(), image_bytes.data(), image_bytes.size());
        put_file(("S00" + number + ".BMP").c_str(), mask_bytes.data(), mask_bytes.size());
    }

    pixform::Settings settings;
    settings.no_control_files = (flags & 2) ? 1 : 0;
    settings.player = int16_t((flags >> 4) % 9);
    bool ended = false;
    const bool built = run_command(pixform::build_slp, "/B", settings, frames, ended);
    if (built && !ended) {
        // A file this build wrote whole must extract without a failure.
        if (!run_command(pixform::extract_all, "/X", settings, frames, ended) || ended) std::abort();
        for (int n = 1; n <= frames; ++n) check_round_trip(n, settings.player, !settings.no_control_files);
    }
    pixform::console().bytes.clear();
    pixform::console().column = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    enter_work_folder();
    build_and_extract(data, size);
    leave_work_folder();
    return 0;
}
