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

#include "commands/build_slp.h"
#include "commands/extract.h"
#include "front/settings.h"
#include "host/failure.h"
#include "text/print_items.h"

namespace {

// One folder for the whole process, emptied before every input. The host
// layer keeps folder listings for the run, so the files' names stay the same
// from input to input and only their contents change.
const std::string& work_folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/pixform-fuzz-XXXXXX";
        if (!mkdtemp(name) || chdir(name) != 0) std::abort();
        return std::string(name);
    }();
    return folder;
}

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

void put_file(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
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
    work_folder();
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
    }
    pixform::console().bytes.clear();
    pixform::console().column = 0;
    return 0;
}
