// The host layer on POSIX systems. DOS names become paths of the one file
// tree: "\" and "/" both separate folders, "X:\" is the root and "X:" the
// current folder, and each part of a name is matched against the folder's
// entries without regard to letter case. Folder listings are read once and
// kept for the run, so a job that creates many files in one folder lists it
// once.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "host/failure.h"
#include "host/host.h"

namespace pixform::host {

std::string command_tail(int argc, char** argv)
{
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

namespace {

// Writes to standard output or standard error; a refused write ends the
// output, since the console never fails the run.
void write_standard(int fd, const char* data, size_t size)
{
    // A reader that went away must not end the run by signal either.
    static const bool pipe_signal_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipe_signal_ignored;
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= size_t(n);
    }
}

}  // namespace

void write_console(const char* data, size_t size) { write_standard(STDOUT_FILENO, data, size); }

File::~File()
{
    if (handle_ != -1) ::close(int(handle_));
}

namespace {

// One folder's entries, as the listing marks them, by their upper-cased
// names: for each, the entry first in byte order, then any others. One hash
// table, since a job that makes many files in one folder adds each.
struct FolderIndex {
    enum Kind : uint8_t { OTHER, REGULAR, FOLDER };
    struct Entry {
        std::string name;
        Kind kind;
    };
    struct Names {
        Entry first;
        std::vector<Entry> others;
    };
    bool readable = false;
    std::unordered_map<std::string, Names> by_upper;

    void add(const std::string& name, Kind kind)
    {
        auto placed = by_upper.try_emplace(ascii_upper(name));
        Names& names = placed.first->second;
        if (placed.second) {
            names.first = Entry{name, kind};
            return;
        }
        if (exact(names, name) != nullptr) return;
        Entry entry{name, kind};
        if (name < names.first.name) std::swap(entry, names.first);
        names.others.push_back(std::move(entry));
    }
    // The entry that stands for `name`: the exact name wins, otherwise the
    // first in byte order that matches without regard to case. Null for none.
    const Entry* find(const std::string& name) const
    {
        auto it = by_upper.find(ascii_upper(name));
        if (it == by_upper.end()) return nullptr;
        const Entry* same = exact(it->second, name);
        return same != nullptr ? same : &it->second.first;
    }
    bool has(const std::string& name, Kind kind) const
    {
        const Entry* entry = find(name);
        return entry != nullptr && entry->name == name && entry->kind == kind;
    }
    template <typename Visit>
    void each(Visit visit) const
    {
        for (const auto& names : by_upper) {
            visit(names.second.first);
            for (const Entry& entry : names.second.others) visit(entry);
        }
    }

private:
    static const Entry* exact(const Names& names, const std::string& name)
    {
        if (names.first.name == name) return &names.first;
        for (const Entry& entry : names.others) {
            if (entry.name == name) return &entry;
        }
        return nullptr;
    }
};

// The listings of the run. Never torn down: they go with the process, not
// node by node before it ends.
std::map<std::string, std::unique_ptr<FolderIndex>>& folder_cache()
{
    static auto* cache = new std::map<std::string, std::unique_ptr<FolderIndex>>;
    return *cache;
}

// The listing of a folder read this run ("." for the current one), or null.
// The last one asked for is kept at hand: a job asks for one folder many
// times in a row.
FolderIndex* listed(const std::string& key)
{
    static const std::string* last_key = nullptr;
    static FolderIndex* last = nullptr;
    if (last_key != nullptr && *last_key == key) return last;
    auto it = folder_cache().find(key);
    if (it == folder_cache().end()) return nullptr;
    last_key = &it->first;
    last = it->second.get();
    return last;
}

FolderIndex& index_folder(const std::string& path)
{
    if (FolderIndex* index = listed(path)) return *index;
    auto index = std::make_unique<FolderIndex>();
    if (DIR* dir = ::opendir(path.c_str())) {
        index->readable = true;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            index->add(name, entry->d_type == DT_REG   ? FolderIndex::REGULAR
                             : entry->d_type == DT_DIR ? FolderIndex::FOLDER
                                                       : FolderIndex::OTHER);
        }
        ::closedir(dir);
    }
    return *folder_cache().emplace(path, std::move(index)).first->second;
}

std::string join_path(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool path_exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Finds the entry of a folder that stands for `name`: the exact name wins,
// otherwise the first case-insensitive match. Empty when there is none.
std::string match_entry(const std::string& folder, const std::string& name)
{
    // An exact name needs no listing: a folder is read only when a name has
    // to be matched without regard to case.
    const std::string key = folder.empty() ? "." : folder;
    if (listed(key) == nullptr && path_exists(join_path(folder, name))) return name;
    FolderIndex& index = index_folder(key);
    if (!index.readable) return path_exists(join_path(folder, name)) ? name : std::string();
    const FolderIndex::Entry* entry = index.find(name);
    return entry == nullptr ? std::string() : entry->name;
}

struct Resolved {
    bool folder_found = false;  // every folder part exists
    bool exists = false;        // the last part exists too
    std::string path;           // host path, with the entry's own case where found
    std::string folder;         // host path of the folder holding the last part
    std::string last;           // last part as it stands (on disk, or as given)
    bool unchecked = false;     // the last part taken as given, not yet looked up
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Whether a path names a folder, asked once per path and run.
bool is_folder(const std::string& path)
{
    static auto& known = *new std::map<std::string, bool>;  // never torn down
    auto it = known.find(path);
    if (it != known.end()) return it->second;
    struct stat st;
    const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    known.emplace(path, folder);
    return folder;
}

// Whether the folder's listing, when it was read, marked the entry as a
// folder itself (not a link to one), which needs no look at the entry.
bool listed_as_folder(const std::string& folder, const std::string& entry)
{
    const FolderIndex* index = listed(folder.empty() ? "." : folder);
    return index != nullptr && index->has(entry, FolderIndex::FOLDER);
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// With ask_last false, a last part in a folder not listed yet is taken as
// given and left `unchecked`: the caller opens it and looks it up only when
// that fails.
Resolved resolve(const std::string& name, bool ask_last = true)
{
    Resolved r;
    size_t pos = 0;
    std::string folder;  // "" is the current folder
    if (name.size() >= 2 && name[1] == ':' && is_drive_letter(name[0])) pos = 2;
    if (pos < name.size() && is_separator(name[pos])) folder = "/";

    // Each part up to a separator names a folder; the part behind the last
    // one, possibly empty, is the last part.
    const char* const separators = "\\/";
    size_t start = pos;
    for (size_t end = name.find_first_of(separators, start); end != std::string::npos;
         start = end + 1, end = name.find_first_of(separators, start)) {
        const std::string p = name.substr(start, end - start);
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            folder = join_path(folder.empty() ? "." : folder, "..");
            continue;
        }
        // A file of the name is no folder.
        std::string found = match_entry(folder, p);
        if (found.empty() || !(listed_as_folder(folder, found) || is_folder(join_path(folder, found)))) {
            r.folder_found = false;
            r.path = join_path(folder, p);
            return r;
        }
        folder = join_path(folder, found);
    }
    r.folder_found = true;
    r.folder = folder;
    const std::string last = name.substr(start);
    std::string found;
    const bool named = !last.empty() && last != "." && last != "..";
    if (named && !ask_last && listed(folder.empty() ? "." : folder) == nullptr) {
        found = last;
        r.unchecked = true;
    } else if (named) {
        found = match_entry(folder, last);
    } else if (!last.empty()) {
        found = last;
    }
    r.exists = !found.empty();
    r.last = r.exists ? found : last;
    r.path = join_path(folder, r.last);
    if (r.path.empty()) r.path = ".";
    return r;
}

// Keeps the folder index true after this run created a file in it.
void note_created(const Resolved& r)
{
    if (r.exists) return;
    FolderIndex& index = index_folder(r.folder.empty() ? "." : r.folder);
    if (!index.readable) return;
    index.add(r.last, FolderIndex::REGULAR);
}

int open_checked(const std::string& path, int flags)
{
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EINTR) fail("cannot open file");
    }
}

File open_for_writing(const std::string& name, int flags)
{
    Resolved r = resolve(name);
    if (!r.folder_found) fail("folder not found");
    File file(open_checked(r.path, flags));
    note_created(r);
    return file;
}

void read_exact(int fd, uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("read error");
        data += n;
        size -= size_t(n);
    }
}

}  // namespace

Probe probe_file(const std::string& name)
{
    Probe probe;
    Resolved r = resolve(name);
    if (!r.folder_found) {
        probe.presence = Presence::NO_FOLDER;
        return probe;
    }
    struct stat st;
    if (!r.exists || ::stat(r.path.c_str(), &st) != 0) return probe;
    probe.presence = Presence::PRESENT;
    probe.length = int64_t(st.st_size);
    return probe;
}

File open_found(const std::string& name, Probe& probe)
{
    probe = Probe();
    Resolved r = resolve(name, false);
    if (!r.folder_found) {
        probe.presence = Presence::NO_FOLDER;
        return File();
    }
    // Not blocking, so that a pipe of the name does not hold the run up (it
    // has no length, so it is not found, as its look-up alone says).
    auto open_reading = [](const std::string& path) {
        int fd;
        while ((fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == EINTR) {
        }
        return fd;
    };
    int fd = r.exists ? open_reading(r.path) : -1;
    if (fd < 0 && r.unchecked) {  // the name as given is not there: looked up as any other
        const std::string found = match_entry(r.folder, r.last);
        if (found.empty()) return File();
        r.path = join_path(r.folder, found);
        fd = open_reading(r.path);
    } else if (!r.exists) {
        return File();
    }
    struct stat st;
    if (fd < 0) {
        // What the look-up alone finds decides: a link to nothing is missing,
        // an entry of no length (a socket) is empty, anything else is a file
        // that does not open.
        if (::stat(r.path.c_str(), &st) != 0) return File();
        probe.presence = Presence::PRESENT;
        probe.length = int64_t(st.st_size);
        if (probe.length == 0) return File();
        fail("cannot open file");
    }
    File file(fd);
    if (::fstat(fd, &st) != 0) fail("cannot query file length");
    probe.presence = Presence::PRESENT;
    probe.length = int64_t(st.st_size);
    return file;
}

Bytes read_file(const std::string& name)
{
    Bytes bytes;
    read_file_into(name, bytes);
    return bytes;
}

void read_file_into(const std::string& name, Bytes& bytes)
{
    Resolved r = resolve(name);
    if (!r.folder_found || !r.exists) fail("file not found");
    File file(open_checked(r.path, O_RDONLY));
    struct stat st;
    if (::fstat(int(file.handle()), &st) != 0 || !S_ISREG(st.st_mode)) fail("not a file");
    bytes.resize(size_t(st.st_size));
    read_exact(int(file.handle()), bytes.data(), bytes.size());
}

FileImage::~FileImage()
{
    if (data_ != nullptr) ::munmap(data_, size_);
}

FileImage file_image_room(int64_t length)
{
    if (length <= 0) return FileImage();
    // Fresh anonymous pages, not a mapping of the file: a file cut short
    // while it is read is a read failure, never a fault later. (Asking for
    // 2 MiB pages was tried: when the system had none free, finding some
    // made the read slower than this.)
    const size_t size = size_t(length);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) fail("out of memory");
    return FileImage(static_cast<uint8_t*>(memory), size);
}

void hand_out_pages(uint8_t* data, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = (uintptr_t(data) + page - 1) / page * page;
    const uintptr_t end = uintptr_t(data + size);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

void read_image_part(File& file, FileImage& image, size_t from, size_t to)
{
    if (from >= to) return;
    // The part's pages handed out all at once rather than one fault at a
    // time as the read first writes each: a quarter less time for the two
    // together.
    hand_out_pages(image.data() + from, to - from);
    if (read_at(file, int64_t(from), image.data() + from, to - from) != to - from) fail("read error");
}

void give_back_pages(FileImage& image)
{
    if (image.size() > 0) ::madvise(image.data(), image.size(), MADV_DONTNEED);
}

bool read_file_if_found(const std::string& name, Bytes& bytes)
{
    Resolved r = resolve(name);
    if (!r.folder_found || !r.exists) return false;
    int fd;
    struct stat st;
    // Not blocking, so that a pipe of the name does not hold the run up; a
    // regular file reads alike either way.
    while ((fd = ::open(r.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno == ENOENT) return false;  // a link to nothing
        if (errno == EINTR) continue;
        // An entry of no length that does not open (a socket) is empty.
        if (::stat(r.path.c_str(), &st) == 0 && st.st_size == 0) return false;
        fail("cannot open file");
    }
    File file(fd);
    if (::fstat(fd, &st) != 0) fail("cannot query file length");
    if (st.st_size == 0) return false;  // an empty file, or an entry of no length (a pipe)
    if (!S_ISREG(st.st_mode)) fail("not a file");
    bytes.resize(size_t(st.st_size));
    read_exact(fd, bytes.data(), bytes.size());
    return true;
}

Bytes read_file_prefix(const std::string& name, size_t max_bytes)
{
    Resolved r = resolve(name);
    if (!r.folder_found || !r.exists) return Bytes();
    File file(open_checked(r.path, O_RDONLY));
    Bytes bytes(max_bytes);
    size_t got = 0;
    while (got < max_bytes) {
        ssize_t n = ::read(int(file.handle()), bytes.data() + got, max_bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read error");
        if (n == 0) break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

namespace {

// The files open_to_hold may hold, and those left beside them: all of the
// process's open files but some, which stay for the files a job opens by
// name (a list file, a centre file, the output, and bitmaps that are not
// held: /B makes dozens of frames past the limit at once, so that its
// threads always have one at hand). Counted once, after the limit is raised.
struct HeldFiles {
    int most_held;
    int left;
};

const HeldFiles& held_files()
{
    static const HeldFiles held = [] {
        constexpr rlim_t KEPT_FREE = 96;
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return HeldFiles{512, int(KEPT_FREE)};
        if (limit.rlim_cur <= 2 * KEPT_FREE)
            return HeldFiles{int(limit.rlim_cur / 2), int(limit.rlim_cur / 2)};
        return HeldFiles{int(std::min<rlim_t>(limit.rlim_cur - KEPT_FREE, 1 << 20)), int(KEPT_FREE)};
    }();
    return held;
}

}  // namespace

int files_to_open_beside_held() { return held_files().left; }

File open_to_hold(const std::string& name, int64_t& length)
{
    const int most_held = held_files().most_held;
    Resolved r = resolve(name);
    if (!r.folder_found || !r.exists) return File();
    int fd;
    // Not blocking, so that a pipe of the name does not hold the run up; a
    // regular file reads alike either way.
    while ((fd = ::open(r.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno != EINTR) return File();
    }
    File file(fd);
    struct stat st;
    if (fd >= most_held || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return File();
    length = int64_t(st.st_size);
    return file;
}

void raise_open_file_limit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0 || limit.rlim_max != RLIM_INFINITY) return;
    // A hard limit of "unlimited" may stand above what the system allows a
    // process: then as many as the most that open_to_hold counts on.
    limit.rlim_cur = std::max<rlim_t>(soft, 1 << 20);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

size_t read_at(File& file, int64_t offset, uint8_t* data, size_t size)
{
    if (offset < 0) fail("negative file offset");
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(int(file.handle()), data + got, size - got, off_t(offset) + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read error");
        if (n == 0) break;
        got += size_t(n);
    }
    return got;
}

void read_held_file(File& file, int64_t length, Bytes& bytes)
{
    // One byte more than the length: a read that gives exactly the length
    // has met the end of the file there, so the file has not grown.
    if (length >= 0 && length < int64_t(SSIZE_MAX)) {
        bytes.resize(size_t(length) + 1);
        ssize_t n;
        while ((n = ::pread(int(file.handle()), bytes.data(), bytes.size(), 0)) < 0 && errno == EINTR) {
        }
        if (n < 0) fail("read error");
        if (n == length) {
            bytes.resize(size_t(length));
            return;
        }
    }
    bytes.resize(size_t(file_length(file)));
    if (read_at(file, 0, bytes.data(), bytes.size()) != bytes.size()) fail("read error");
}

File create_file(const std::string& name) { return open_for_writing(name, O_WRONLY | O_CREAT | O_TRUNC); }

namespace {

// The plain file that an existing name stands for, and whether its successor
// may be written beside it: a symbolic link stands for its target; a file
// with other hard links, owned by another user or not writable is written
// in place (a refusal then fails the run as it always has).
bool replaceable(std::string& target, struct stat& st)
{
    if (::lstat(target.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (real == nullptr) return false;  // a link to nothing: writing in place makes its target
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &st) != 0) return false;
    }
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
           ::access(target.c_str(), W_OK) == 0;
}

// The new file beside `target`: a hidden name that is plainly this
// program's own, with the process's number, created exclusively. -1 when the
// folder takes no new file.
int create_beside(const std::string& target, std::string& temporary)
{
    static unsigned serial = 0;
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    for (int attempt = 0;; ++attempt) {
        temporary =
            folder + ".pixform-" + std::to_string(long(::getpid())) + "-" + std::to_string(serial++) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
        if (errno == EACCES || errno == EPERM) return -1;
        fail("cannot create a file beside the one it replaces");
    }
}

}  // namespace

OutputFile create_output(const std::string& name)
{
    Resolved r = resolve(name);
    if (!r.folder_found) fail("folder not found");
    std::string target = r.path;
    struct stat st;
    if (r.exists && replaceable(target, st)) {
        std::string temporary;
        const int fd = create_beside(target, temporary);
        if (fd >= 0) {
            OutputFile output(File(fd), temporary, target);
            if (::fchmod(fd, st.st_mode & 07777) != 0)
                fail("cannot give the new file the old one's permissions");
            return output;
        }
        // A folder that takes no new file: the file is written in place, as
        // it always was.
    }
    File file(open_checked(r.path, O_WRONLY | O_CREAT | O_TRUNC));
    note_created(r);
    return OutputFile(std::move(file), std::string(), r.path);
}

void finish_output(OutputFile& output)
{
    close_file(output.file);
    if (!output.beside()) return;
    if (::rename(output.temporary().c_str(), output.target().c_str()) != 0)
        fail("cannot put the new file in place");
    output.placed();
}

OutputFile::~OutputFile()
{
    if (!beside()) return;
    file = File();
    ::unlink(temporary_.c_str());
}

void prepare_process() { ::signal(SIGXFSZ, SIG_IGN); }

int usable_cores()
{
#ifdef CPU_COUNT
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? int(std::min(online, 1024L)) : 1;
}

bool address_space_limited()
{
    struct rlimit limit;
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

std::thread start_thread(std::function<void()> work)
{
#if defined(__linux__)
    cpu_set_t every;
    const int here = ::sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && ::sched_getaffinity(0, sizeof every, &every) == 0) {
        cpu_set_t away = every;
        CPU_CLR(here, &away);
        if (CPU_COUNT(&away) > 0) {
            // The thread is moved before it may run its work; then it takes
            // every core back.
            auto gate = std::make_shared<std::mutex>();
            std::unique_lock<std::mutex> held(*gate);
            std::thread thread([gate, every, work = std::move(work)] {
                gate->lock();
                gate->unlock();
                ::sched_setaffinity(0, sizeof every, &every);
                work();
            });
            ::pthread_setaffinity_np(thread.native_handle(), sizeof away, &away);
            held.unlock();
            return thread;
        }
    }
#endif
    return std::thread(std::move(work));
}

File take_output(const std::string& name)
{
    Resolved r = resolve(name);
    if (!r.folder_found) fail("folder not found");
    int fd = -1;
    while (!r.exists && fd < 0) {
        fd = ::open(r.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        if (errno == EEXIST) break;  // made by another process meanwhile: taken like any existing file
        if (errno != EINTR) fail("cannot create file");
    }
    // An existing name may still make a file: a link to nothing makes its
    // target, as a plain open for writing always has. The lock below keeps
    // such a file to one build too.
    if (fd < 0) fd = open_checked(r.path, O_RDWR | O_CREAT);
    File file(fd);
    // A whole-file write lock, held until the file is closed. Every build
    // takes it, so of two builds to one name only one writes. Where the
    // system has them, the lock belongs to this open file rather than to the
    // process, so it holds even when the build opens and closes the same
    // file again as an input (a wildcard that lists the output itself); it
    // still meets the per-process locks of other programs.
#ifdef F_OFD_SETLK
    const int set_lock = F_OFD_SETLK;
#else
    const int set_lock = F_SETLK;
#endif
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end of the file, however long it grows
    while (::fcntl(fd, set_lock, &whole) != 0) {
        if (errno == EACCES || errno == EAGAIN) return File();
        if (errno != EINTR) fail("cannot lock file");
    }
    note_created(r);
    return file;
}

int64_t file_length(File& file)
{
    struct stat st;
    if (::fstat(int(file.handle()), &st) != 0) fail("cannot query file length");
    return int64_t(st.st_size);
}

namespace {

// On ext4, a write of RESERVE_FROM bytes or more has its blocks reserved in
// one step first: the file system then finds room for the whole write at
// once rather than a page at a time, which takes a fifth to a quarter off
// the write (measured for writes of 256 KiB into new files). Smaller writes
// would pay more for the extra call than they save, and on tmpfs the
// reservation costs more than it saves. The reservation keeps the file's
// length: a write that fails leaves the file as long as before it, and the
// blocks reserved past its end are given back.
#if defined(__linux__)
constexpr size_t RESERVE_FROM = size_t(128) << 10;
constexpr decltype(statfs::f_type) EXT4_MAGIC = 0xEF53;

bool reserve_blocks(int fd, int64_t offset, size_t size)
{
    struct statfs on;
    return size >= RESERVE_FROM && ::fstatfs(fd, &on) == 0 && on.f_type == EXT4_MAGIC &&
           ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(size)) == 0;
}

// Cuts the file to its own length: what the length holds stays, the blocks
// reserved past it are freed.
void give_back_reserved(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0) (void)::ftruncate(fd, st.st_size);
}
#else
bool reserve_blocks(int, int64_t, size_t) { return false; }
void give_back_reserved(int) {}
#endif

}  // namespace

void write_at(File& file, int64_t offset, const uint8_t* data, size_t size)
{
    if (offset < 0) fail("negative file offset");
    const int fd = int(file.handle());
    const bool reserved = reserve_blocks(fd, offset, size);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (reserved) give_back_reserved(fd);
            fail("write error");
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
}

void write_at_quietly(File& file, int64_t offset, const uint8_t* data, size_t size) noexcept
{
    while (size > 0 && offset >= 0) {
        ssize_t n = ::pwrite(int(file.handle()), data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= size_t(n);
        offset += n;
    }
}

void close_file(File& file)
{
    if (!file.is_open()) return;
    int fd = int(file.handle());
    file.release();
    if (::close(fd) != 0) fail("close error");
}

std::vector<std::string> list_matching(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    if (folder.find_first_of("*?") != std::string::npos) return names;
    // A folder part that ends in ":" is a drive and nothing else; "AB:" names
    // no folder at all.
    if (!folder.empty() && folder.back() == ':' && !(folder.size() == 2 && is_drive_letter(folder[0])))
        return names;
    Resolved r = resolve(folder + "X");  // the folder part, resolved like any name's
    if (!r.folder_found) return names;
    FolderIndex& index = index_folder(r.folder.empty() ? "." : r.folder);
    index.each([&](const FolderIndex::Entry& entry) {
        if (!wildcard_match(pattern, entry.name)) return;
        // Only entries the listing does not mark as regular (links, and file
        // systems that give no type) need a look at the file itself.
        struct stat st;
        if (entry.kind == FolderIndex::REGULAR ||
            (::stat(join_path(r.folder, entry.name).c_str(), &st) == 0 && S_ISREG(st.st_mode)))
            names.push_back(entry.name);
    });
    sort_listing(names);
    return names;
}

// pixfix's plain paths, its error console and the files replaced through
// temporary files.

namespace {

// A file to stage, and then its temporary file until it is renamed into
// place or removed. Element addresses in a deque stay as it grows.
struct Staged {
    std::string temporary;
    std::string path;
    const Bytes* bytes = nullptr;  // until written
    const char* failure = nullptr;
    bool reported = false;  // the failure, to the caller
    // The temporary file may exist. Cleared by the staging thread and the
    // renaming threads while the signal handler may read and clear it on
    // the main thread: an atomic, which a volatile sig_atomic_t is not
    // between threads; lock-free, so the handler may touch it.
    std::atomic<int> pending{1};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler clears staged files' flags");

// The list is for the signal handler as well. The main thread adds to it
// only while the clean-up signals are held, and the threads of the host
// hold them always, so that the handler (on the main thread) never sees it
// half changed; the handler reads it without allocating. It is never
// destroyed, so that a signal during the process's exit still finds it.
std::deque<Staged>& staged = *new std::deque<Staged>;

// The staging threads write the files of the list while the caller goes on
// with its work; `next` is the first none has taken. While one is at a file
// (`stagers_busy` counts them), a clean-up signal only notes itself
// (`deferred_signal`): the run ends at the caller's next look
// (end_if_interrupted), once the threads have stopped. Creating a file
// locks its folder, but writing it and starting its way to the disk do
// not: several threads write while another creates.
constexpr size_t STAGING_THREADS = 6;
std::mutex queue_lock;
std::condition_variable queue_moved;
size_t next = 0;
bool stager_stopping = false;
std::vector<std::thread>& stagers = *new std::vector<std::thread>;  // never destroyed, as the list
std::atomic<int> stagers_busy{0};
std::atomic<int> deferred_signal{0};
bool limit_signal_taken = false;  // SIGXFSZ was not ignored when the run began

// Renames at a time, at most, and the files each takes on at least. A
// rename that frees an old file's blocks mostly waits for the disk's
// discard, and the disk takes many at once: more threads than cores.
constexpr size_t RENAMING_THREADS = 24;
constexpr size_t FILES_PER_THREAD = 32;

// One open file on each file system that holds staged files, for its sync;
// the staging threads' (under its lock) until they have stopped.
std::vector<std::pair<dev_t, int>> file_systems;
std::mutex file_systems_lock;

// SIGXFSZ: the file grew past the process's file-size limit (ulimit -f).
const int CLEAN_UP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void remove_pending()
{
    for (Staged& s : staged)
        if (s.pending) {
            ::unlink(s.temporary.c_str());
            s.pending = 0;
        }
}

void end_by_signal(int signal_number)
{
    remove_pending();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // ends the process as the signal would have
}

void remove_temporaries_on_signal(int signal_number)
{
    // An unlink of a name already renamed fails; the code the signal came
    // into must find errno as it left it until the signal ends the process.
    const int saved_errno = errno;
    deferred_signal = signal_number;
    if (stagers_busy) return;  // the staging threads finish their files; then the caller ends the run
    end_by_signal(signal_number);
    errno = saved_errno;
}

// Once per run; a signal that the process was started with ignored (nohup,
// a background job) stays ignored.
void install_clean_up()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : CLEAN_UP_SIGNALS) {
        struct sigaction before = {};
        if (::sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        limit_signal_taken = limit_signal_taken || s == SIGXFSZ;
        struct sigaction action = {};
        action.sa_handler = remove_temporaries_on_signal;
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

sigset_t clean_up_signals()
{
    sigset_t held;
    sigemptyset(&held);
    for (int s : CLEAN_UP_SIGNALS) sigaddset(&held, s);
    return held;
}

// Holds the clean-up signals back while the list of staged files changes; a
// signal that came meanwhile is handled when the hold ends.
struct SignalsHeld {
    sigset_t before;
    SignalsHeld()
    {
        const sigset_t held = clean_up_signals();
        ::pthread_sigmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// A thread of the host's: it never takes a clean-up signal.
template <typename Work>
std::thread host_thread(Work work)
{
    SignalsHeld held;  // the new thread starts with this mask
    return std::thread(work);
}

// Writes one staged file on a staging thread: creates its temporary file
// (another serial number while the name is taken), writes the bytes, gives
// it the old file's permission bits, notes its file system.
void write_staged(Staged& s)
{
    static std::atomic<unsigned> serial{0};
    struct stat old;
    const bool replacing = ::stat(s.path.c_str(), &old) == 0;
    const std::string folder = s.path.substr(0, plain_name_start(s.path));
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        if (errno == EEXIST && attempt < 100) {
            s.temporary = folder + staged_file_prefix() + std::to_string(long(::getpid())) + "-x" +
                          std::to_string(serial++);
            continue;
        }
        if (errno == EINTR) continue;
        s.pending = 0;
        s.failure = "cannot create a temporary file in its folder";
        return;
    }
    const char* failure = nullptr;
    const uint8_t* data = s.bytes->data();
    size_t left = s.bytes->size();
    while (left > 0 && failure == nullptr) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = "cannot write the file (is the disk full?)";
            // Past the file-size limit: the limit's signal, which this
            // thread holds back, ends the run as it would have ended it.
            if (n < 0 && errno == EFBIG && limit_signal_taken) deferred_signal = SIGXFSZ;
        } else {
            data += n;
            left -= size_t(n);
        }
    }
#if defined(__linux__)
    // Its write to the disk begun now, while the other files are staged:
    // the sync after them then has less left to wait for.
    if (failure == nullptr) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    struct stat st;
    if (failure == nullptr && ::fstat(fd, &st) != 0) failure = "cannot write the file (is the disk full?)";
    if (failure == nullptr && replacing && (st.st_mode & 07777) != (old.st_mode & 07777) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        failure = "cannot give the new file the old one's permissions";
    if (failure == nullptr) {
        std::lock_guard<std::mutex> lock(file_systems_lock);
        if (std::none_of(file_systems.begin(), file_systems.end(),
                         [&st](const std::pair<dev_t, int>& f) { return f.first == st.st_dev; })) {
            const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (kept < 0)
                failure = "cannot write the file (is the disk full?)";
            else
                file_systems.emplace_back(st.st_dev, kept);
        }
    }
    if (::close(fd) != 0 && errno != EINTR && failure == nullptr)
        failure = "cannot write the file (is the disk full?)";
    if (failure != nullptr) {
        ::unlink(s.temporary.c_str());
        s.pending = 0;
        s.failure = failure;
    }
}

void staging_thread()
{
    for (;;) {
        Staged* s = nullptr;
        {
            std::unique_lock<std::mutex> lock(queue_lock);
            queue_moved.wait(lock, [] { return next < staged.size() || stager_stopping; });
            if (next == staged.size()) return;
            s = &staged[next++];
            ++stagers_busy;
        }
        if (deferred_signal) {  // the run is ending: nothing more is created
            s->pending = 0;
            s->failure = "interrupted";
        } else {
            write_staged(*s);
        }
        s->bytes = nullptr;
        --stagers_busy;
    }
}

// Lets the staging threads write what they were given, and waits for them.
void stop_stager()
{
    if (stagers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(queue_lock);
        stager_stopping = true;
    }
    queue_moved.notify_all();
    for (std::thread& t : stagers) t.join();
    stagers.clear();
    stager_stopping = false;
}

}  // namespace

void end_if_interrupted()
{
    const int signal_number = deferred_signal;
    if (signal_number == 0) return;
    stop_stager();
    end_by_signal(signal_number);
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    return arguments;
}

void write_error_console(const char* data, size_t size) { write_standard(STDERR_FILENO, data, size); }

size_t plain_name_start(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string file_key(const std::string& path)
{
    const size_t start = plain_name_start(path);
    const std::string folder = start == 0 ? std::string(".") : path.substr(0, start);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string key = std::string(resolved) + "/" + path.substr(start);
    std::free(resolved);
    return key;
}

bool read_plain_file(const std::string& path, Bytes& bytes)
{
    // Not blocking: a pipe or a device of the name must not hold the run up;
    // it is refused as no file.
    int fd;
    while ((fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (errno == ENOENT) return false;
        if (errno != EINTR) fail("cannot open the file");
    }
    File file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) fail("cannot read the file");
    if (!S_ISREG(st.st_mode)) fail("not a file");
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot read the file");
        got += size_t(n);
    }
    return true;
}

size_t stage_plain_file(const std::string& path, const Bytes& bytes)
{
    install_clean_up();
    end_if_interrupted();
    static unsigned serial = 0;
    std::string name = path.substr(0, plain_name_start(path)) + staged_file_prefix() +
                       std::to_string(long(::getpid())) + "-" + std::to_string(serial++);
    size_t n, waiting;
    {
        SignalsHeld held;
        std::lock_guard<std::mutex> lock(queue_lock);
        n = staged.size();
        waiting = n + 1 - next;
        Staged& s = staged.emplace_back();  // in place: the flag is not movable
        s.temporary = std::move(name);
        s.path = path;
        s.bytes = &bytes;
    }
    // One more thread while there are files waiting for one. Files that no
    // thread could be had for are written when they are synced.
    static const size_t most = host::address_space_limited() ? 1 : STAGING_THREADS;
    if (stagers.size() < most && waiting > stagers.size()) {
        try {
            stagers.push_back(host_thread(staging_thread));
        } catch (const std::system_error&) {
        }
    }
    queue_moved.notify_one();
    return n;
}

std::vector<StagingFailure> sync_staged_files()
{
    stop_stager();
    end_if_interrupted();
    while (next < staged.size()) {  // staged while no staging thread could be started
        Staged& s = staged[next++];
        write_staged(s);
        s.bytes = nullptr;
    }
    std::vector<StagingFailure> failures;
    for (size_t n = 0; n < staged.size(); ++n)
        if (staged[n].failure != nullptr && !staged[n].reported) {
            failures.push_back({n, staged[n].failure});
            staged[n].reported = true;
        }
    // One sync of each file system writes every staged file out together,
    // where a sync of each file would wait for the disk once a file. A lone
    // file is synced by itself: the file it kept open is that one.
    const size_t waiting =
        size_t(std::count_if(staged.begin(), staged.end(), [](const Staged& s) { return s.pending != 0; }));
    bool synced = true;
    for (const auto& f : file_systems) {
        synced = synced && (waiting == 1 ? ::fsync(f.second) : ::syncfs(f.second)) == 0;
        ::close(f.second);
    }
    file_systems.clear();
    if (!synced) fail("cannot write the file (is the disk full?)");
    return failures;
}

std::vector<size_t> put_staged_files_in_place()
{
    end_if_interrupted();
    // A file staged twice is renamed first from its earlier temporary files,
    // one by one, so that the last one staged is what it holds at the end.
    std::map<std::string, size_t> last;
    for (size_t n = 0; n < staged.size(); ++n)
        if (staged[n].pending) last[staged[n].path] = n;
    std::vector<size_t> pending, not_placed;
    for (size_t n = 0; n < staged.size(); ++n) {
        if (!staged[n].pending) continue;
        if (last[staged[n].path] == n) {
            pending.push_back(n);
        } else if (::rename(staged[n].temporary.c_str(), staged[n].path.c_str()) == 0) {
            staged[n].pending = 0;
        } else {
            not_placed.push_back(n);
        }
    }
    // A rename that replaces a file frees the old one's blocks, and a file
    // system that discards freed blocks waits for the disk there: several
    // renames at a time let those waits overlap.
    std::vector<char> failed(pending.size(), 0);
    std::atomic<size_t> taken{0};
    auto put_in_place = [&] {
        for (size_t i = taken++; i < pending.size(); i = taken++) {
            Staged& s = staged[pending[i]];
            if (::rename(s.temporary.c_str(), s.path.c_str()) == 0)
                s.pending = 0;  // a signal before this line unlinks a name that is gone: no harm
            else
                failed[i] = 1;
        }
    };
    const size_t helpers = std::min<size_t>(RENAMING_THREADS - 1, pending.size() / FILES_PER_THREAD);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) {
        try {
            threads.push_back(host_thread(put_in_place));
        } catch (const std::system_error&) {
            break;  // fewer at a time
        }
    }
    put_in_place();
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < pending.size(); ++i)
        if (failed[i]) not_placed.push_back(pending[i]);
    return not_placed;
}

void drop_staged_files()
{
    stop_stager();
    {
        SignalsHeld held;
        remove_pending();
    }
    for (const auto& f : file_systems) ::close(f.second);
    file_systems.clear();
}

void replace_plain_file(const std::string& path, const Bytes& bytes)
{
    struct Dropped {
        ~Dropped() { drop_staged_files(); }
    } dropped;
    stage_plain_file(path, bytes);
    const std::vector<StagingFailure> failures = sync_staged_files();
    if (!failures.empty()) fail(failures.front().what);
    if (!put_staged_files_in_place().empty()) fail("cannot put the new file in place");
}

}  // namespace pixform::host
