// pixfix's main sequence (every file worked out, then the frames' masks,
// then every target written at once), its help text and its report lines.
// All output goes through print_out and print_error here; --quiet is
// decided once.
#include "pixfix/program.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "bmp/bmp_reader.h"
#include "host/failure.h"
#include "host/host.h"
#include "pixfix/fix_frame.h"
#include "pixfix/frame_mask.h"
#include "pixfix/names.h"
#include "pixfix/options.h"

namespace pixform::pixfix {

namespace {

const char* const HELP =
    "Usage: pixfix [--mask | --image] [--palette REF.BMP] [--grow-mask] [--dry-run]\n"
    "              [--quiet] FILE...\n"
    "       pixfix --help | --version\n"
    "\n"
    "Puts frame bitmaps that an image editor saved (BMP of any kind, or PNG)\n"
    "back into the 8-bit game-palette form that pixform /B reads. Each FILE is\n"
    "written under its own name with the extension .BMP, in its own folder.\n"
    "\n"
    "  --mask             map every FILE as a mask (0 transparent, 255 opaque,\n"
    "                     120 shadow, 16-25 player colour)\n"
    "  --image            map every FILE as an image onto the palette\n"
    "                     (without either, a name that begins with S is a mask)\n"
    "  --palette REF.BMP  use the palette of the 8-bit bitmap REF.BMP\n"
    "  --grow-mask        make pixels painted where the mask is transparent\n"
    "                     opaque in the mask\n"
    "  --dry-run          read and map, but write nothing\n"
    "  --quiet            print nothing for files that are fine\n"
    "  --help             print this help\n"
    "  --version          print the version\n"
    "\n"
    "Exit status: 0 every file written or already fine, 1 some file refused,\n"
    "2 a wrong command line.\n";

const char* const NO_SUCH_FILE = "no such file";
const char* const NOT_8_BIT = "not an 8-bit bitmap with a colour table";
const char* const NO_MEMORY = "not enough memory";
const char* const SAME_TARGET = " is written from ";

void print_out(const std::string& line)
{
    const std::string text = line + "\n";
    host::write_console(text.data(), text.size());
}

void print_error(const std::string& line)
{
    const std::string text = line + "\n";
    host::write_error_console(text.data(), text.size());
}

// The palette of an 8-bit bitmap; entries its table lacks are black.
Palette palette_of(const std::string& name)
{
    Bytes bytes;
    if (!host::read_plain_file(name, bytes)) fail(NO_SUCH_FILE);
    const Picture picture = read_bmp(bytes.data(), bytes.size());
    if (picture.bits_per_pixel != 8 || picture.table.empty()) fail(NOT_8_BIT);
    Palette palette;
    for (size_t i = 0; i < picture.table.size(); ++i) palette.colour[i] = colour_rgb(picture.table[i]);
    return palette;
}

std::string plural(int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string pixels(int64_t count) { return plural(count, "pixel", "pixels"); }

// A report line that follows a file's own line; `mask` names the mask that
// it says was changed, so that it is left out when that mask could not be
// written.
struct Note {
    std::string text;
    std::string mask;
};

// One file of the command line, worked out: what it writes and what its
// report says. A job that is not `done` was refused, its line printed.
struct Job {
    std::string name;    // as given
    std::string target;  // the bitmap it writes
    bool mask = false;
    bool done = false;
    bool fine = false;        // the target holds these bytes already
    bool had_target = false;  // a mask's target existed: `before` holds it
    Bytes before;
    FixedFrame fixed;
    std::vector<Note> notes;
    std::string refused;  // the line that refuses the file, once worked out
};

// Reads and maps one file, and looks at the target it would replace: `done`,
// or else `refused` holds the line to print. Prints nothing itself, so that
// files may be worked out on several threads and reported in their order.
// False when memory ran out.
bool work_out(Job& job, ColourMap& map)
{
    bool memory = true;
    std::string in_hand = job.name;  // the file being read, for a failure's line
    try {
        Bytes input;
        if (!host::read_plain_file(job.name, input)) fail(NO_SUCH_FILE);
        job.fixed = fix_frame(input.data(), input.size(), job.mask ? FrameKind::MASK : FrameKind::IMAGE, map);
        if (!job.fixed.refusal.empty()) {
            job.refused = job.name + ": " + job.fixed.refusal;
            return true;
        }
        in_hand = job.target;
        if (job.target == job.name) {
            job.had_target = true;
            job.before = std::move(input);
        } else {
            job.had_target = host::read_plain_file(job.target, job.before);
        }
        if (!job.mask) {  // a mask may yet change: its images come later
            job.fine = job.had_target && job.before == job.fixed.bitmap;
            job.before = Bytes();
        }
        job.done = true;
    } catch (const Failure& failure) {
        // A target of another name that fails is named too.
        job.refused = job.name + ": " + (in_hand != job.name ? in_hand + ": " : std::string()) + failure.what;
    } catch (const std::bad_alloc&) {
        job.refused = job.name + ": " + NO_MEMORY;
        memory = false;
    }
    if (!job.done) job.fixed = FixedFrame();
    return memory;
}

// Works out the jobs ahead of the run on threads of their own (each with
// its own colour table, which maps every colour as the run's does), while
// the run takes them up in order. A job no thread has taken up when the run
// comes to it, or that a thread gave back because memory ran out (which the
// threads' tables and files may have caused), the run works out itself, as
// it does every job with one core, few files or a limited address space.
class WorkersAhead {
public:
    WorkersAhead(std::vector<Job>& jobs, const Palette& palette) : jobs_(jobs), state_(jobs.size(), OPEN)
    {
        const int wanted =
            host::address_space_limited()
                ? 0
                : std::min({host::usable_cores() - 1, MOST_WORKERS, int(jobs.size() / FILES_A_WORKER)});
        for (int t = 0; t < wanted; ++t) {
            try {
                threads_.emplace_back([this, palette] { work(palette); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    WorkersAhead(const WorkersAhead&) = delete;
    WorkersAhead& operator=(const WorkersAhead&) = delete;
    ~WorkersAhead() { stop(); }

    // Job i worked out. Memory that runs out here may have run out for the
    // threads' sake: they stop, their memory goes back, and the job is
    // worked out again, as the run without threads would have.
    void wait_for(size_t i, ColourMap& map)
    {
        if (worked_ahead(i) || work_out(jobs_[i], map) || threads_.empty()) return;
        stop();
        forget(jobs_[i]);
        work_out(jobs_[i], map);
    }
    // Job i left out: as if it had never been worked out.
    void leave(size_t i)
    {
        if (worked_ahead(i)) forget(jobs_[i]);
    }

private:
    static constexpr int MOST_WORKERS = 6;
    static constexpr size_t FILES_A_WORKER = 8;
    enum State : char { OPEN, TAKEN, WORKED, HERE };  // HERE: the run's own

    // The threads end once their jobs in hand are done; the jobs not taken
    // up yet are left to the run.
    void stop()
    {
        next_.store(jobs_.size());
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    // A job as it was before it was worked out.
    static void forget(Job& job)
    {
        Job fresh;
        fresh.name = std::move(job.name);
        fresh.target = std::move(job.target);
        fresh.mask = job.mask;
        job = std::move(fresh);
    }

    // Whether a thread worked job i out; if not, no thread will.
    bool worked_ahead(size_t i)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (state_[i] == TAKEN) {
            awaited_ = i;
            done_.wait(lock);
        }
        awaited_ = SIZE_MAX;
        if (state_[i] == WORKED) return true;
        state_[i] = HERE;
        return false;
    }

    void work(const Palette& palette)
    {
        std::unique_ptr<ColourMap> map;
        for (size_t i; (i = next_.fetch_add(1)) < jobs_.size();) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (state_[i] != OPEN) continue;  // the run came to it first
                state_[i] = TAKEN;
            }
            bool worked = false;
            try {
                if (!map) map = std::make_unique<ColourMap>(make_colour_map(palette));
                worked = work_out(jobs_[i], *map);
            } catch (const std::bad_alloc&) {
            }
            if (!worked) forget(jobs_[i]);  // given back, and this thread stops
            std::lock_guard<std::mutex> lock(mutex_);
            state_[i] = worked ? WORKED : OPEN;
            if (awaited_ == i) done_.notify_one();
            if (!worked) return;
        }
    }

    std::vector<Job>& jobs_;
    std::vector<State> state_;  // by job, under the lock
    std::atomic<size_t> next_{0};
    size_t awaited_ = SIZE_MAX;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
};

// A frame's mask as the images of the command line leave it: the one the
// command line names, or the file beside the image, or one made.
struct FrameMask {
    Bytes* bitmap = nullptr;  // none yet: no mask exists
    Bytes own;                // a mask the command line does not name
    int32_t width = 0, height = 0;
    bool left_alone = false;  // refused, or named and refused: images do not change it
    bool named = false;
    bool changed = false;     // not named, and to be written
    std::string first_image;  // the image that changed it first, for a failure's line
};

// The mask of that name, read on first use. A mask that exists and is
// refused is reported once, and makes the run's status 1.
FrameMask& mask_of(const std::string& name, std::map<std::string, FrameMask>& masks,
                   const std::map<std::string, size_t>& named, std::vector<Job>& jobs, ColourMap& map,
                   int& status)
{
    const auto known = masks.find(name);
    if (known != masks.end()) return known->second;
    FrameMask& m = masks[name];
    const auto by_name = named.find(host::file_key(name));
    if (by_name != named.end()) {
        Job& job = jobs[by_name->second];
        m.named = true;
        m.left_alone = !job.done || !job.mask;  // refused, or the target of an image
        m.bitmap = &job.fixed.bitmap;
        m.width = job.fixed.width;
        m.height = job.fixed.height;
        return m;
    }
    try {
        Bytes bytes;
        if (!host::read_plain_file(name, bytes)) return m;
        FixedFrame fixed = fix_frame(bytes.data(), bytes.size(), FrameKind::MASK, map);
        if (!fixed.refusal.empty()) {
            print_error(name + ": " + fixed.refusal);
            m.left_alone = true;
            status = SOME_REFUSED;
            return m;
        }
        m.own = std::move(fixed.bitmap);
        m.bitmap = &m.own;
        m.width = fixed.width;
        m.height = fixed.height;
    } catch (const Failure& failure) {
        print_error(name + ": " + failure.what);
        m.left_alone = true;
        status = SOME_REFUSED;
    } catch (const std::bad_alloc&) {
        print_error(name + ": " + NO_MEMORY);
        m.left_alone = true;
        status = SOME_REFUSED;
    }
    return m;
}

// What an image does to its frame's mask, and the lines that say so.
void carry_into_mask(const Options& options, Job& image, const std::string& name, FrameMask& m,
                     const Palette& palette, int& status)
{
    if (m.left_alone) return;
    const std::string made = options.dry_run ? "would be made" : "made";
    const FixedFrame& f = image.fixed;
    if (m.bitmap == nullptr) {
        if (f.transparent.empty()) {
            image.notes.push_back({image.name + ": no mask " + made + " (no transparent pixel)", ""});
            return;
        }
        m.own = mask_from_transparency(f.width, f.height, f.transparent, palette);
        m.bitmap = &m.own;
        m.width = f.width;
        m.height = f.height;
        m.changed = true;
        m.first_image = image.name;
        image.notes.push_back({name + ": " + made + " from " + image.name, name});
        return;
    }
    if (m.width != f.width || m.height != f.height) {
        print_error(name + ": " + std::to_string(m.width) + " x " + std::to_string(m.height) +
                    " pixels, not the " + std::to_string(f.width) + " x " + std::to_string(f.height) +
                    " of " + image.name + "; left as it is");
        status = SOME_REFUSED;
        return;
    }
    const MaskChanges c =
        apply_image_to_mask(*m.bitmap, f.bitmap, f.transparent, f.width, f.height, options.grow_mask);
    if (c.made_transparent > 0)
        image.notes.push_back(
            {name + ": " + pixels(c.made_transparent) + " " + made + " transparent, from " + image.name,
             name});
    if (c.painted_hidden > 0 && !options.grow_mask)
        image.notes.push_back({image.name + ": " + pixels(c.painted_hidden) + " painted where " + name +
                                   " is transparent; they do not show",
                               ""});
    if (c.made_opaque > 0)
        image.notes.push_back(
            {name + ": " + pixels(c.made_opaque) + " " + made + " opaque, from " + image.name, name});
    if ((c.made_transparent > 0 || c.made_opaque > 0) && !m.named && !m.changed) {
        m.changed = true;
        m.first_image = image.name;
    }
}

// The report line of a file that was written or found fine.
std::string report_line(const Options& options, const Job& job)
{
    std::string line = job.name + ": ";
    if (job.fine)
        line += "already fine";
    else
        line += options.dry_run ? "would be written" : "written";
    if (job.target != job.name) line += (job.fine ? " in " : " as ") + job.target;
    if (job.fixed.misses.pixels > 0)
        line += "; " + pixels(job.fixed.misses.pixels) + " of " +
                plural(job.fixed.misses.colours, "colour", "colours") + " not in the palette, nearest used";
    if (job.fixed.partial > 0)
        line += "; " + pixels(job.fixed.partial) + " partly transparent, taken as opaque";
    return line;
}

// A file to write: a job's target, or a mask that no job names.
struct Write {
    std::string name;  // the file of the command line it is for, for a failure's line
    std::string target;
    const Bytes* bytes;
    size_t staged = 0;
    bool failed = false;
};

void print_write_failure(const Write& w, const char* what)
{
    print_error(w.name + ": " + (w.target != w.name ? w.target + ": " : std::string()) + what);
}

// Hands one target to the host, which writes it to a temporary file of its
// own while the run goes on.
void stage(Write& w)
{
    try {
        w.staged = host::stage_plain_file(w.target, *w.bytes);
    } catch (const Failure& failure) {
        print_write_failure(w, failure.what);
        w.failed = true;
    }
}

// Every target written to its temporary file (those not staged yet handed
// over now), then all synced at once, then each put in place. A failure is
// printed as `name: target: reason` (the target left out when it is the
// name) and leaves that target as it was.
void write_all(std::vector<Write>& writes, size_t staged_already)
{
    for (size_t i = staged_already; i < writes.size(); ++i) stage(writes[i]);
    try {
        const std::vector<host::StagingFailure> unwritten = host::sync_staged_files();
        for (Write& w : writes)
            for (const host::StagingFailure& f : unwritten)
                if (!w.failed && f.n == w.staged) {
                    print_write_failure(w, f.what);
                    w.failed = true;
                }
        const std::vector<size_t> not_placed = host::put_staged_files_in_place();
        for (Write& w : writes) {
            if (w.failed || std::find(not_placed.begin(), not_placed.end(), w.staged) == not_placed.end())
                continue;
            print_write_failure(w, "cannot put the new file in place");
            w.failed = true;
        }
    } catch (const Failure& failure) {  // the sync: none of them is in place
        for (Write& w : writes) {
            if (!w.failed) print_write_failure(w, failure.what);
            w.failed = true;
        }
    }
    host::drop_staged_files();
}

// The whole run over the files: every file read and mapped (an image's
// bitmap handed to the host for writing at once: nothing changes it), then
// every frame's mask worked out from the images, then each mask handed
// over, then all synced and put in place, then the report.
int fix_files(const Options& options, ColourMap& map)
{
    int status = ALL_DONE;
    std::vector<Job> jobs(options.files.size());  // never resized: writes point into it
    std::vector<Write> writes;
    // Each target's job, by the target's file key: one file, however it is
    // spelt, is the target of one source file.
    std::map<std::string, size_t> targets;
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        job.name = options.files[i];
        const size_t name_start = host::plain_name_start(job.name);
        job.mask = options.kind == KindChoice::MASK ||
                   (options.kind == KindChoice::BY_NAME && names_a_mask(job.name, name_start));
        job.target = output_name(job.name, name_start);
    }
    {
        // The workers end with this block: their threads' memory is handed
        // back before the masks are worked out and the files are written.
        WorkersAhead ahead(jobs, map.palette);
        for (size_t i = 0; i < jobs.size(); ++i) {
            host::end_if_interrupted();
            Job& job = jobs[i];
            const std::string target_key = host::file_key(job.target);
            const auto earlier = targets.find(target_key);
            if (earlier != targets.end() && jobs[earlier->second].done &&
                host::file_key(jobs[earlier->second].name) != host::file_key(job.name)) {
                // Two source files of one target (G.PNG and G.BMP): the later
                // one would replace the other's result without a word.
                print_error(job.name + ": " + job.target + SAME_TARGET + jobs[earlier->second].name +
                            " already; left out");
                status = SOME_REFUSED;
                ahead.leave(i);
                continue;
            }
            // The trap: a failure ends this file only.
            ahead.wait_for(i, map);
            if (!job.done) {
                print_error(job.refused);
                status = SOME_REFUSED;
            }
            targets[target_key] = i;
            if (job.done && !job.mask && !job.fine && !options.dry_run) {
                writes.push_back({job.name, job.target, &job.fixed.bitmap});
                stage(writes.back());
            }
        }
    }
    const size_t staged_already = writes.size();

    std::map<std::string, FrameMask> masks;
    for (Job& job : jobs) {
        if (!job.done || job.mask) continue;
        const std::string name = mask_name(job.name, host::plain_name_start(job.name));
        if (name.empty()) continue;
        carry_into_mask(options, job, name, mask_of(name, masks, targets, jobs, map, status), map.palette,
                        status);
    }

    for (Job& job : jobs) {
        if (!job.done || !job.mask) continue;
        job.fine = job.had_target && job.before == job.fixed.bitmap;
        if (!job.fine && !options.dry_run) writes.push_back({job.name, job.target, &job.fixed.bitmap});
    }
    for (auto& [name, m] : masks)
        if (m.changed && !options.dry_run) writes.push_back({m.first_image, name, &m.own});
    write_all(writes, staged_already);
    std::set<std::string> unwritten;  // targets that failed
    for (const Write& w : writes) {
        if (!w.failed) continue;
        unwritten.insert(w.target);
        status = SOME_REFUSED;
    }
    for (Job& job : jobs) job.done = job.done && unwritten.count(job.target) == 0;

    if (options.quiet) return status;
    for (const Job& job : jobs) {
        if (!job.done) continue;
        print_out(report_line(options, job));
        for (const Note& note : job.notes)
            if (note.mask.empty() || unwritten.count(note.mask) == 0) print_out(note.text);
    }
    return status;
}

}  // namespace

int run_pixfix(const std::vector<std::string>& arguments)
{
    const Options options = parse_options(arguments);
    if (!options.error.empty()) {
        print_error("pixfix: " + options.error);
        print_error("Try 'pixfix --help'.");
        return WRONG_COMMAND_LINE;
    }
    if (options.help) {
        host::write_console(HELP, std::char_traits<char>::length(HELP));
        return ALL_DONE;
    }
    if (options.version) {
        print_out(std::string("pixfix ") + PIXFORM_VERSION);
        return ALL_DONE;
    }
    Palette palette = game_palette();
    if (!options.palette_file.empty()) {
        try {
            palette = palette_of(options.palette_file);
        } catch (const Failure& failure) {
            print_error("pixfix: " + options.palette_file + ": " + failure.what);
            return WRONG_COMMAND_LINE;
        }
    }
    ColourMap map;
    try {
        map = make_colour_map(palette);
    } catch (const std::bad_alloc&) {  // no room for the colour table: no file can be mapped
        for (const std::string& file : options.files) print_error(file + ": " + NO_MEMORY);
        return SOME_REFUSED;
    }
    const int status = fix_files(options, map);
    keep_until_exit(map);
    return status;
}

}  // namespace pixform::pixfix
