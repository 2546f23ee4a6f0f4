// Bands of rows read and encoded ahead of /B's writer. A band is read from
// its two held bitmaps with one read each, into memory kept from band to
// band, so that a large frame never needs its whole bitmaps in fresh pages.
// The threads read bitmaps, fill their slots and close the files of frames
// they have made whole; the writer alone writes the output and prints.
#include "commands/band_encoder.h"

#include <algorithm>
#include <new>

#include "bmp/bmp_template.h"
#include "commands/build_bodies.h"
#include "commands/kept_threads.h"
#include "host/failure.h"
#include "slp/encode_row.h"
#include "text/numbers.h"

namespace pixform {

namespace {

// A band holds rows of at most this many bytes of each bitmap (one row at
// least): small enough to stay in the cache from its read to its encoding.
constexpr int64_t BAND_BYTES = int64_t(1) << 16;

// More threads than this gain nothing: the writer's copying and the
// kernel's reading set the pace.
constexpr int MOST_THREADS = 7;
constexpr int64_t BYTES_A_THREAD = int64_t(1) << 19;
constexpr int SLOTS_A_THREAD = 8;

// Where the stored rows of a band begin in a bitmap of `length` bytes (rows
// at its end), and the distance of band row k from there.
int64_t band_offset(int64_t length, bool top_down, int64_t height, int64_t stride, const Band& band)
{
    const int64_t farthest = top_down ? height - band.first_row + 1 : band.first_row + band.rows - 1;
    return length - farthest * stride;
}
int64_t row_in_band(bool top_down, int64_t stride, const Band& band, int64_t k)
{
    return (top_down ? k : band.rows - 1 - k) * stride;
}

// The band's rows of one held bitmap into `bytes`; false where the file is
// not as the check left it.
bool read_band(host::File& file, int64_t length, bool top_down, int64_t height, int64_t stride,
               const Band& band, uint8_t* bytes)
{
    const int64_t offset = band_offset(length, top_down, height, stride, band);
    const size_t size = size_t(band.rows * stride);
    return offset >= 0 && host::file_length(file) == length &&
           host::read_at(file, offset, bytes, size) == size;
}

// Room for a band's outline entries, row starts and commands.
size_t made_room(int32_t width, int64_t rows)
{
    return size_t(rows) * (8 + encoded_row_room(width, OutlineEntry()));
}

size_t aligned(size_t n) { return (n + 63) & ~size_t(63); }

// The memory of the last encoder, kept to the end of the process.
uint8_t* kept_memory = nullptr;

}  // namespace

BandEncoder::BandEncoder(ImageList& images, int threads) : images_(images), bands_of_(images.size(), 0)
{
    size_t most_read = 0, most_made = 0;  // of any band
    int64_t bytes_read = 0;               // of all bands
    for (size_t i = 0; i < images.size(); ++i) {
        const ImageEntry& image = images[i];
        // Sizes come from the bitmaps' 32-bit fields, so they are whole
        // numbers; one out of range is left to the writer, which fails there.
        if (image.made || !image.image_file.is_open() || !image.mask_file.is_open() || image.height < 1 ||
            !can_make_early(int32_t(std::min(image.width, 65536.0f)),
                            int32_t(std::min(image.height, 65536.0f))))
            continue;
        const int32_t w = int32_t(image.width);
        const int64_t h = int64_t(image.height);
        const int64_t stride = row_stride(w);
        const int64_t rows = std::min(h, std::max<int64_t>(1, BAND_BYTES / std::max<int64_t>(1, stride)));
        for (int64_t first = 1; first <= h; first += rows)
            bands_.push_back(Band{i, first, std::min(rows, h - first + 1)});
        bands_of_[i] = (h + rows - 1) / rows;
        most_read = std::max(most_read, aligned(size_t(rows * stride)));
        bytes_read += 2 * h * stride;
        most_made = std::max(most_made, aligned(made_room(w, rows)));
    }
    if (bands_.empty()) return;
    // A thread costs its start and its wake-ups: one for each piece of
    // bitmaps that takes about as long to encode as a thread takes to start.
    const int64_t worth = 1 + bytes_read / BYTES_A_THREAD;
    threads = int(
        std::max<int64_t>(0, std::min<int64_t>({threads, MOST_THREADS, worth, int64_t(bands_.size()) - 1})));
    // Enough slots that the threads seldom wait for the writer to free one.
    slots_.resize(std::min(bands_.size(), size_t(SLOTS_A_THREAD * (threads + 1))));
    const size_t readings = size_t(threads) + 1;
    delete[] kept_memory;  // an earlier build's, if any
    kept_memory = nullptr;
    kept_memory = new uint8_t[slots_.size() * most_made + readings * 2 * most_read];
    uint8_t* at = kept_memory;
    for (Slot& slot : slots_) {
        slot.bytes = at;
        at += most_made;
    }
    std::vector<Reading> reading(readings);
    for (Reading& r : reading) {
        r.pixels = at;
        r.mask = at + most_read;
        at += 2 * most_read;
    }
    writer_reading_ = reading[0];
    // The threads wait for the lock until all are started: a new thread
    // that set to work at once could take the writer's processor. (One
    // thread that started the others, to spare the writer their starts,
    // was slower: those it started could take the writer's processor.)
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t t = 1; t < reading.size(); ++t) {
        try {
            if (!threads_.run([this, r = reading[t]] { work(r); })) break;
        } catch (const std::exception&) {
            break;  // fewer threads; the writer makes what none takes up
        }
    }
}

BandEncoder::~BandEncoder()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_wake_.notify_all();
    threads_.wait();
}

void BandEncoder::make(size_t b, Slot& slot, Reading reading)
{
    const Band& band = bands_[b];
    ImageEntry& image = images_[band.image];
    MadeBand& made = slot.made;
    made = MadeBand();
    made.first_row = band.first_row;
    made.rows = band.rows;
    try {
        const int32_t w = round_to_int16(image.width);
        const int64_t h = round_to_int32(image.height);
        const int64_t stride = row_stride(w);
        const uint8_t* pixels = reading.pixels;
        const uint8_t* mask = reading.mask;
        if (!read_band(image.image_file, image.image_length, image.top_down, h, stride, band,
                       reading.pixels) ||
            !read_band(image.mask_file, image.mask_length, image.mask_top_down, h, stride, band,
                       reading.mask))
            return;
        const size_t rows = size_t(band.rows);
        uint8_t* bytes = slot.bytes;
        uint32_t* row_starts = reinterpret_cast<uint32_t*>(bytes + 4 * rows);
        uint8_t* const commands = bytes + 8 * rows;
        uint8_t* o = commands;
        for (size_t k = 0; k < rows; ++k) {
            const uint8_t* mask_row = mask + row_in_band(image.mask_top_down, stride, band, int64_t(k));
            const OutlineEntry outline = scan_outline(mask_row, w);
            put_i16le(bytes + 4 * k, outline.left_padding);
            put_i16le(bytes + 4 * k + 2, outline.right_padding);
            row_starts[k] = uint32_t(o - commands);
            o = encode_row_at(pixels + row_in_band(image.top_down, stride, band, int64_t(k)), mask_row, w,
                              outline, o, made.unclassed);
        }
        made.outlines = bytes;
        made.row_starts = row_starts;
        made.commands = commands;
        made.commands_size = size_t(o - commands);
        made.made = true;
        // A frame of one band needs its files no more: they are closed here,
        // off the writer's thread. The writer closes those of larger frames.
        if (bands_of_[band.image] == 1) {
            image.image_file = host::File();
            image.mask_file = host::File();
        }
    } catch (const Failure&) {
        made.made = false;
    } catch (const std::bad_alloc&) {
        made.made = false;
    }
}

void BandEncoder::work(Reading reading)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (!stopping_ && next_ < bands_.size() && next_ >= taken_ + slots_.size()) {
            ++idle_;
            work_wake_.wait(lock);
            --idle_;
        }
        if (stopping_ || next_ >= bands_.size()) return;
        const size_t b = next_++;
        Slot& slot = slots_[b % slots_.size()];
        lock.unlock();
        make(b, slot, reading);
        lock.lock();
        slot.holds = b;
        if (awaited_ == b) writer_wake_.notify_one();
    }
}

const MadeBand& BandEncoder::take()
{
    const size_t b = taken_;
    Slot& slot = slots_[b % slots_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    while (slot.holds != b) {
        if (next_ == b) {  // no thread has taken it up: made here
            ++next_;
            lock.unlock();
            make(b, slot, writer_reading_);
            lock.lock();
            slot.holds = b;
            break;
        }
        awaited_ = b;
        writer_wake_.wait(lock);
    }
    awaited_ = SIZE_MAX;
    return slot.made;
}

void BandEncoder::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++taken_;
    // Waiting threads are woken once half the slots are free, not at every
    // band: fewer wake-ups for the same work.
    if (idle_ > 0 && taken_ + slots_.size() >= next_ + slots_.size() / 2) work_wake_.notify_all();
}

namespace {

// The most frames handed over and not yet made: two open files each.
constexpr size_t EARLY_JOBS_MOST = 40;
constexpr size_t EARLY_JOBS_FEWEST = 4;
// Files kept for the rest of the job beside those of the frames handed
// over: the standard streams, the output, a list file, the two bitmaps
// being checked.
constexpr int FILES_KEPT = 10;
constexpr size_t JOBS_A_WAKE = 2;
}  // namespace

EarlyBlocks::~EarlyBlocks()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_.store(true);
    }
    work_wake_.notify_all();
    threads_.wait();
}

void EarlyBlocks::make(Job& job, Reading& reading)
{
    try {
        host::read_held_file(job.pixels, job.pixels_length, reading.pixels);
        job.pixels = host::File();
        host::read_held_file(job.mask, job.mask_length, reading.mask);
        job.mask = host::File();
        make_block_early(job.frame, reading.pixels, reading.mask, reading.scratch);
        job.made = true;
    } catch (const Failure&) {
    } catch (const std::bad_alloc&) {
    }
    job.pixels = host::File();
    job.mask = host::File();
}

void EarlyBlocks::add(size_t image, const ImageEntry& entry, host::File pixels, int64_t pixels_length,
                      host::File mask, int64_t mask_length)
{
    Job job;
    job.image = image;
    job.frame.width = entry.width;
    job.frame.height = entry.height;
    job.frame.top_down = entry.top_down;
    job.frame.mask_top_down = entry.mask_top_down;
    job.pixels = std::move(pixels);
    job.mask = std::move(mask);
    job.pixels_length = pixels_length;
    job.mask_length = mask_length;
    // Frames handed over a few at a time cost more in hand-overs than the
    // threads gain: with room for few open files they are made here.
    static const size_t most = std::min<size_t>(
        EARLY_JOBS_MOST, size_t(std::max(0, (host::files_to_open_beside_held() - FILES_KEPT) / 2)));
    if (most < EARLY_JOBS_FEWEST) threads_wanted_ = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads_started_ == 0 && threads_wanted_ > 0) {
        // As for the bands: the threads wait for the lock until all are started.
        for (int t = 0; t < std::min(threads_wanted_, MOST_THREADS); ++t) {
            try {
                if (!threads_.run([this] { work(); })) break;
            } catch (const std::exception&) {
                break;
            }
            ++threads_started_;
        }
        if (threads_started_ == 0) threads_wanted_ = 0;
    }
    if (threads_started_ == 0) {  // made here, at once
        lock.unlock();
        make(job, checker_reading_);
        lock.lock();
        jobs_.push_back(std::move(job));
        ++next_;
        finished_.store(++done_);
        return;
    }
    while (jobs_.size() - done_ >= most) {
        if (idle_ > 0) work_wake_.notify_all();  // jobs too few to have woken one yet
        const size_t full = jobs_.size() - most;
        lock.unlock();
        const bool room = spin_until([&] { return finished_.load() > full; });
        lock.lock();
        if (room) continue;
        checker_waits_ = true;
        done_wake_.wait(lock);
        checker_waits_ = false;
    }
    jobs_.push_back(std::move(job));
    waiting_.fetch_add(1);
    // Threads asleep are woken for a few jobs at a time, not for each;
    // those still spinning find the job themselves.
    if (idle_ > 0 && jobs_.size() - next_ >= JOBS_A_WAKE) work_wake_.notify_all();
}

void EarlyBlocks::work()
{
    // Kept with its thread, as the thread is kept: storage handed back
    // costs the threads still at work more than it saves.
    static thread_local Reading reading;
    for (;;) {
        // A job is claimed before it is taken, so that threads that spin
        // for one go to the lock only when there is one for each.
        if (!claim() && !spin_until([&] { return stopped_.load() || claim(); })) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            bool claimed = false;
            while (!stopped_.load() && !(claimed = claim())) work_wake_.wait(lock);
            --idle_;
            if (!claimed) return;
        } else if (stopped_.load()) {
            return;  // every job is finished by then
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // The job is moved out while it is made: the list may grow meanwhile.
        const size_t n = next_++;
        Job job = std::move(jobs_[n]);
        lock.unlock();
        make(job, reading);
        lock.lock();
        jobs_[n] = std::move(job);
        finished_.store(++done_);
        if (checker_waits_) done_wake_.notify_all();
    }
}

bool EarlyBlocks::claim()
{
    size_t jobs = waiting_.load();
    while (jobs > 0) {
        if (waiting_.compare_exchange_weak(jobs, jobs - 1)) return true;
    }
    return false;
}

void EarlyBlocks::finish(ImageList& images)
{
    std::unique_lock<std::mutex> lock(mutex_);
    work_wake_.notify_all();  // jobs too few to have woken a thread yet
    while (done_ < jobs_.size()) {
        checker_waits_ = true;
        done_wake_.wait(lock);
        checker_waits_ = false;
    }
    for (Job& job : jobs_) {
        if (!job.made) continue;
        ImageEntry& entry = images[job.image];
        entry.block = std::move(job.frame.block);
        entry.unclassed = job.frame.unclassed;
        entry.made = true;
    }
    jobs_.clear();
    // No job comes after these: the threads go back to be kept.
    stopped_.store(true);
    lock.unlock();
    work_wake_.notify_all();
    threads_.wait();
}

int band_threads()
{
    // Under a limit of the address space, none: the threads' stacks, kept
    // once taken, could leave too little of it for the frames.
    if (host::address_space_limited()) return 0;
    return std::min(host::usable_cores() - 1, MOST_THREADS);
}

}  // namespace pixform
