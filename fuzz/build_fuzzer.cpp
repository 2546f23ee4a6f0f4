// Fuzz target: a whole /B build of one image from fuzzed bitmap bytes and a
// fuzzed centre file, then /X of the built file, run through the commands'
// own entry points in a temporary folder. A build that ends normally must
// give a file that extracts without a failure.
#include <dirent.h>
#include <unistd.h>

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

// One folder for the whole process, in TMPDIR (else /tmp), emptied before
// every input and removed at exit. The host layer keeps folder listings for
// the run, so the files' names stay the same from input to input and only
// their contents change.
void enter_work_folder()
{
    if (!folder_name().empty()) return;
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

// The frame that came back from the built file must show every mask class
// of the input at its place: opaque pixels with their colour, shadow, player
// colours for the player; transparent and no-class positions as 0.
void check_round_trip(int player, bool control_files)
{
    const std::vector<uint8_t> image = get_file("G001.BMP"), mask = get_file("S001.BMP");
    const int64_t w = get_i32(image, 18), stored_height = get_i32(image, 22);
    const int64_t h = stored_height < 0 ? -stored_height : stored_height;
    const int64_t stride = (w + 3) / 4 * 4;
    const std::vector<uint8_t> got_image = get_file("G.SLP01.BMP"), got_mask = get_file("S.SLP01.BMP");
    if (got_image.empty()) {  // only a centre at or below the floor exports nothing
        const std::vector<uint8_t> built = get_file("OUT.SLP");
        if (get_i32(built, 56) > CENTER_FLOOR && get_i32(built, 60) > CENTER_FLOOR) std::abort();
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
                 const pixform::Settings& settings, bool& ended)
{
    pixform::ArgumentList arguments;
    arguments.slot[1] = name;
    arguments.slot[2] = "OUT";
    arguments.slot[3] = "G001";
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0: bit 0 splits the rest into an image and a different mask,
    // bit 1 sets /N, the high nibble picks the player. Byte 1: the centre
    // file's length, then its bytes, then the bitmap bytes.
    if (size < 2) return 0;
    enter_work_folder();
    empty_folder();
    pixform::console().to_stdout = false;
    const uint8_t flags = data[0];
    const size_t centre_length = data[1] < size - 2 ? data[1] : size - 2;
    const uint8_t* centre = data + 2;
    const uint8_t* bitmap = centre + centre_length;
    const size_t bitmap_length = size - 2 - centre_length;
    put_file("C001.TXT", centre, centre_length);
    if (flags & 1) {
        put_file("G001.BMP", bitmap, bitmap_length / 2);
        put_file("S001.BMP", bitmap + bitmap_length / 2, bitmap_length - bitmap_length / 2);
    } else {
        put_file("G001.BMP", bitmap, bitmap_length);
        put_file("S001.BMP", bitmap, bitmap_length);
    }

    pixform::Settings settings;
    settings.no_control_files = (flags & 2) ? 1 : 0;
    settings.player = int16_t((flags >> 4) % 9);
    bool ended = false;
    const bool built = run_command(pixform::build_slp, "/B", settings, ended);
    if (built && !ended) {
        // A file this build wrote whole must extract without a failure.
        if (!run_command(pixform::extract_all, "/X", settings, ended) || ended) std::abort();
        check_round_trip(settings.player, !settings.no_control_files);
    }
    pixform::console().bytes.clear();
    pixform::console().column = 0;
    return 0;
}
