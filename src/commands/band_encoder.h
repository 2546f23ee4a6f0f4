// /B's encoding ahead of the writer: the frames whose two bitmaps are held
// open are cut into bands of rows, which threads read from the files and
// encode while the writer places the bands made before them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "commands/build_inputs.h"
#include "commands/kept_threads.h"

namespace pixform {

// Rows first_row .. first_row + rows - 1 (1 is the top row) of a frame.
struct Band {
    size_t image;
    int64_t first_row;
    int64_t rows;
};

// A band as made: for each row its outline entry (4 bytes), then for each
// row where its commands begin, counted from `commands`, then the commands.
// Not made when anything was not as the input check left it (a file of
// another length, a read that failed, no memory): the writer then makes the
// frame itself, as it would without bands, and meets the failure there.
struct MadeBand {
    bool made = false;
    int64_t first_row = 0;
    int64_t rows = 0;
    const uint8_t* outlines = nullptr;
    const uint32_t* row_starts = nullptr;
    const uint8_t* commands = nullptr;
    size_t commands_size = 0;
    int64_t unclassed = 0;  // the mask's bytes of no class in the band's rows
};

class BandEncoder {
public:
    // Plans the bands of every frame whose bitmaps are both held and whose
    // rows cannot fail to encode, and starts up to `threads` threads on them
    // (none: the writer makes each band as it takes it).
    BandEncoder(ImageList& images, int threads);
    BandEncoder(const BandEncoder&) = delete;
    BandEncoder& operator=(const BandEncoder&) = delete;
    // Stops the threads once their bands are done; they touch no file after.
    ~BandEncoder();

    bool planned(size_t image) const { return image < bands_of_.size() && bands_of_[image] > 0; }
    int64_t bands_of(size_t image) const { return bands_of_[image]; }
    // The next band in frame order, once it is made; it stays valid until
    // `release`, which must come before the next `take`.
    const MadeBand& take();
    void release();

private:
    struct Slot {
        uint8_t* bytes = nullptr;  // room for the largest band's commands
        MadeBand made;
        size_t holds = SIZE_MAX;  // the band whose result is here
    };
    // What a thread reads a band's rows into.
    struct Reading {
        uint8_t* pixels = nullptr;
        uint8_t* mask = nullptr;
    };
    void work(Reading reading);
    void make(size_t band, Slot& slot, Reading reading);

    ImageList& images_;
    std::vector<Band> bands_;
    std::vector<int64_t> bands_of_;  // per frame
    std::vector<Slot> slots_;
    // The slots and readings lie in one piece of memory, taken once and
    // never cleared (only what a band has written is read), and kept to the
    // end of the process, which hands its pages back at once.
    Reading writer_reading_;
    std::mutex mutex_;
    std::condition_variable work_wake_, writer_wake_;
    size_t next_ = 0;            // the first band no one has taken up
    size_t taken_ = 0;           // bands the writer has released
    size_t awaited_ = SIZE_MAX;  // the band the writer waits for
    int idle_ = 0;               // threads waiting for a free slot
    bool stopping_ = false;
    ThreadGroup threads_;
};

// Frames past the limit of open files: the check hands over their two
// bitmaps, still open, and their blocks (make_block_early) are read and made
// here on threads while the check goes on; few at a time, so that few files
// are open at once. A block that could not be made (a read that failed, no
// memory) leaves its frame to be read by name again, where it fails alike.
class EarlyBlocks {
public:
    explicit EarlyBlocks(int threads) : threads_wanted_(threads) {}
    EarlyBlocks(const EarlyBlocks&) = delete;
    EarlyBlocks& operator=(const EarlyBlocks&) = delete;
    ~EarlyBlocks();

    // Frame `image` of `entry`'s sizes and row orders, from these two files
    // of these lengths when checked; waits while many are open.
    void add(size_t image, const ImageEntry& entry, host::File pixels, int64_t pixels_length, host::File mask,
             int64_t mask_length);
    // Waits for every block and gives each to its frame (`made`); no frame
    // is added after.
    void finish(ImageList& images);

private:
    struct Job {
        size_t image = 0;
        ImageEntry frame;  // sizes and row orders; then the block
        host::File pixels, mask;
        int64_t pixels_length = 0, mask_length = 0;
        bool made = false;
    };
    struct Reading {
        Bytes pixels, mask, scratch;  // storage kept from job to job
    };
    static void make(Job& job, Reading& reading);
    void work();
    bool claim();  // takes one of the jobs waiting, if any

    int threads_wanted_;
    std::vector<Job> jobs_;
    size_t next_ = 0;             // the first job no thread has taken up
    size_t done_ = 0;             // jobs finished
    int idle_ = 0;                // threads waiting for a job
    bool checker_waits_ = false;  // for room, or for the last jobs
    Reading checker_reading_;     // where the checker makes blocks, with no threads
    std::mutex mutex_;
    std::condition_variable work_wake_, done_wake_;
    // What the threads and the checker look at while they spin, outside
    // the lock: the jobs not claimed yet, the jobs finished, and whether no
    // job comes any more (set under the lock, for the threads asleep).
    std::atomic<size_t> waiting_{0}, finished_{0};
    std::atomic<bool> stopped_{false};
    int threads_started_ = 0;
    ThreadGroup threads_;
};

// How many threads the bands are made on: none on one core, or under a
// limit of the address space.
int band_threads();

}  // namespace pixform
