// pixsheet on a sprite of 300 sprite-like frames (60 to 93 x 70 to 101, as
// a unit's animations run). In memory: the whole sheet step and the PNG,
// against a floor of decoding every row plus writing the PNG of a sheet of
// the same size. As processes: the built pixsheet against pixform /X of the
// same file. Each pair is timed in the same rounds, the order alternating,
// and the counters give the ratios.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "commands/draw_sheet.h"
#include "png/png_writer.h"
#include "slp/decode_row.h"

extern char** environ;

namespace pixform::bench {

namespace {

constexpr int FRAMES = 300;

Bytes sprite_of_300_frames()
{
    std::vector<Frame> frames;
    for (int i = 0; i < FRAMES; ++i)
        frames.push_back(
            make_frame(60 + (i * 7) % 34, 70 + (i * 11) % 32, Content::REALISTIC, uint32_t(i + 1)));
    return make_slp(frames, Storage::COPIES);
}

double seconds_of(const std::chrono::steady_clock::duration& d)
{
    return std::chrono::duration<double>(d).count();
}

// The floor: every row of every frame decoded once, as /X decodes them.
void decode_all(const SlpFile& file, uint8_t* pixels, uint8_t* mask)
{
    const int32_t count = read_frame_count(file);
    for (int32_t n = 1; n <= count; ++n) {
        const FrameRecord r = read_frame_record(file, n);
        for (int64_t y = 0; y < r.height; ++y)
            benchmark::DoNotOptimize(decode_row(file, read_command_offset(file, r, y),
                                                read_outline_entry(file, r, y), r.width, 1, pixels, mask));
    }
}

// Two passes timed in the same rounds, `first` or `second` going first in
// turn; the sums of their times.
template <typename First, typename Second>
void alternate(benchmark::State& state, First first, Second second, double& first_seconds,
               double& second_seconds)
{
    int64_t round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool run_first = (round + k) % 2 == 0;
            const auto start = std::chrono::steady_clock::now();
            if (run_first)
                first();
            else
                second();
            (run_first ? first_seconds : second_seconds) +=
                seconds_of(std::chrono::steady_clock::now() - start);
        }
        ++round;
    }
}

void BM_pixsheet_300_frames_against_decoding_and_png(benchmark::State& state)
{
    const Bytes slp = sprite_of_300_frames();
    const SlpFile file = slp_file(slp);
    const SheetChoices choices;
    const Sheet made = draw_sheet(file, choices);  // a sheet of the size the floor writes
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[MAX_ROW_BYTES]), mask(new uint8_t[MAX_ROW_BYTES]);
    double sheet_seconds = 0, floor_seconds = 0;
    alternate(
        state,
        [&] {
            const Sheet sheet = draw_sheet(file, choices);
            const Bytes png = write_png(sheet.rgba.data(), sheet.width, sheet.height);
            benchmark::DoNotOptimize(png.data());
        },
        [&] {
            decode_all(file, pixels.get(), mask.get());
            const Bytes png = write_png(made.rgba.data(), made.width, made.height);
            benchmark::DoNotOptimize(png.data());
        },
        sheet_seconds, floor_seconds);
    state.counters["x_floor"] = sheet_seconds / floor_seconds;
    state.counters["sheet_ms"] = 1e3 * sheet_seconds / double(state.iterations());
    state.counters["floor_ms"] = 1e3 * floor_seconds / double(state.iterations());
    state.counters["sheet_px"] = double(made.width) * made.height;
}

// The parts of the sheet step alone, for where its time goes.
void BM_pixsheet_300_frames_drawing_only(benchmark::State& state)
{
    const Bytes slp = sprite_of_300_frames();
    const SlpFile file = slp_file(slp);
    for (auto _ : state) {
        const Sheet sheet = draw_sheet(file, SheetChoices());
        benchmark::DoNotOptimize(sheet.rgba.data());
    }
}

void BM_pixsheet_300_frames_png_only(benchmark::State& state)
{
    const Bytes slp = sprite_of_300_frames();
    const Sheet sheet = draw_sheet(slp_file(slp), SheetChoices());
    for (auto _ : state) {
        const Bytes png = write_png(sheet.rgba.data(), sheet.width, sheet.height);
        benchmark::DoNotOptimize(png.data());
    }
}

// A program run to its end in `folder`.
void run_in(const std::string& folder, const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string script = "cd \"$0\" && exec \"$@\"";
    std::vector<char*> shell = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                                const_cast<char*>(script.c_str()), const_cast<char*>(folder.c_str())};
    shell.insert(shell.end(), args.begin(), args.end());
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, shell.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// Removes every file of the folder but the sprite.
void clear_folder(const std::string& folder, const std::string& keep)
{
    DIR* dir = opendir(folder.c_str());
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.' && keep != e->d_name) names.push_back(e->d_name);
    closedir(dir);
    for (const std::string& n : names) unlink((folder + "/" + n).c_str());
}

void BM_pixsheet_process_300_frames_against_extract(benchmark::State& state)
{
    char pattern[] = "/tmp/pixsheet-bench.XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string name = "SLP00600.SLP";
    {
        const Bytes slp = sprite_of_300_frames();
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(slp.data()), std::streamsize(slp.size()));
    }
    double sheet_seconds = 0, extract_seconds = 0;
    alternate(
        state,
        [&] {
            run_in(folder, {PIXSHEET_PROGRAM, name});
            state.PauseTiming();
            clear_folder(folder, name);
            state.ResumeTiming();
        },
        [&] {
            run_in(folder, {PIXFORM_PROGRAM, "/X", "SLP00600"});
            state.PauseTiming();
            clear_folder(folder, name);
            state.ResumeTiming();
        },
        sheet_seconds, extract_seconds);
    clear_folder(folder, "");
    rmdir(folder.c_str());
    state.counters["x_extract"] = sheet_seconds / extract_seconds;
    state.counters["pixsheet_ms"] = 1e3 * sheet_seconds / double(state.iterations());
    state.counters["extract_ms"] = 1e3 * extract_seconds / double(state.iterations());
}

BENCHMARK(BM_pixsheet_300_frames_against_decoding_and_png)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_pixsheet_300_frames_drawing_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pixsheet_300_frames_png_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pixsheet_process_300_frames_against_extract)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace pixform::bench
