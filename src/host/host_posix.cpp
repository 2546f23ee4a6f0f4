// The host layer on POSIX systems. DOS names become paths of the one file
// tree: "\" and "/" both separate folders, "X:\" is the root and "X:" the
// current folder, and each part of a name is matched against the folder's
// entries without regard to letter case. Folder listings are read once and
// kept for the run, so a job that creates many files in one folder lists it
// once.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <set>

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

// One folder's entries: the exact names, and for each upper-cased name the
// first entry in byte order that has it.
struct FolderIndex {
    bool readable = false;
    std::set<std::string> exact;
    std::map<std::string, std::string> by_upper;
    std::set<std::string> regular;  // entries the listing itself marks as regular files
    std::set<std::string> folders;  // entries the listing itself marks as folders
};

std::map<std::string, std::unique_ptr<FolderIndex>>& folder_cache()
{
    static std::map<std::string, std::unique_ptr<FolderIndex>> cache;
    return cache;
}

FolderIndex& index_folder(const std::string& path)
{
    auto& cache = folder_cache();
    auto it = cache.find(path);
    if (it != cache.end()) return *it->second;
    auto index = std::make_unique<FolderIndex>();
    if (DIR* dir = ::opendir(path.c_str())) {
        index->readable = true;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            index->exact.insert(name);
            if (entry->d_type == DT_REG) index->regular.insert(name);
            if (entry->d_type == DT_DIR) index->folders.insert(name);
        }
        ::closedir(dir);
        for (const std::string& name : index->exact)  // byte order
            index->by_upper.emplace(ascii_upper(name), name);
    }
    return *cache.emplace(path, std::move(index)).first->second;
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
    if (folder_cache().count(key) == 0 && path_exists(join_path(folder, name))) return name;
    FolderIndex& index = index_folder(key);
    if (!index.readable) return path_exists(join_path(folder, name)) ? name : std::string();
    if (index.exact.count(name)) return name;
    auto it = index.by_upper.find(ascii_upper(name));
    return it == index.by_upper.end() ? std::string() : it->second;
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
    static std::map<std::string, bool> known;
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
    auto it = folder_cache().find(folder.empty() ? "." : folder);
    return it != folder_cache().end() && it->second->folders.count(entry) != 0;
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

    std::vector<std::string> parts;
    std::string part;
    for (size_t i = pos; i < name.size(); ++i) {
        if (is_separator(name[i])) {
            parts.push_back(part);
            part.clear();
        } else {
            part += name[i];
        }
    }
    parts.push_back(part);  // the last part, possibly empty

    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& p = parts[i];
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
    const std::string& last = parts.back();
    std::string found;
    const bool named = !last.empty() && last != "." && last != "..";
    if (named && !ask_last && folder_cache().count(folder.empty() ? "." : folder) == 0) {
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
    index.exact.insert(r.last);
    index.by_upper.emplace(ascii_upper(r.last), r.last);
    index.regular.insert(r.last);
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

FileImage read_file_image(File& file, int64_t length)
{
    if (length <= 0) return FileImage();
    const size_t size = size_t(length);
    // Fresh anonymous pages, not a mapping of the file: the system clears
    // each page as the read first writes it, and nothing else touches them
    // first. (Asking for 2 MiB pages was tried: when the system had none
    // free, finding some made the read slower than this.)
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) fail("out of memory");
    FileImage image(static_cast<uint8_t*>(memory), size);
    read_exact(int(file.handle()), image.data(), size);
    return image;
}

bool read_file_if_found(const std::string& name, Bytes& bytes)
{
    Resolved r = resolve(name);
    if (!r.folder_found || !r.exists) return false;
    int fd;
    while ((fd = ::open(r.path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        if (errno == ENOENT) return false;  // a link to nothing
        if (errno != EINTR) fail("cannot open file");
    }
    File file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) fail("cannot query file length");
    if (S_ISREG(st.st_mode) && st.st_size == 0) return false;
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

File open_to_hold(const std::string& name, int64_t& length)
{
    // All of the process's open files but a few, which stay for the files a
    // job opens by name one or two at a time (a list file, a centre file,
    // a bitmap that is not held, the output).
    static const int most_held = [] {
        constexpr rlim_t KEPT_FREE = 32;
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 512;
        if (limit.rlim_cur <= 2 * KEPT_FREE) return int(limit.rlim_cur / 2);
        return int(std::min<rlim_t>(limit.rlim_cur - KEPT_FREE, 1 << 20));
    }();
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

void write_at(File& file, int64_t offset, const uint8_t* data, size_t size)
{
    if (offset < 0) fail("negative file offset");
    while (size > 0) {
        ssize_t n = ::pwrite(int(file.handle()), data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write error");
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
    for (const std::string& name : index.exact) {
        if (!wildcard_match(pattern, name)) continue;
        // Only entries the listing does not mark as regular (links, and file
        // systems that give no type) need a look at the file itself.
        struct stat st;
        if (index.regular.count(name) ||
            (::stat(join_path(r.folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)))
            names.push_back(name);
    }
    sort_listing(names);
    return names;
}

// pixfix's plain paths, its error console and the file replaced through a
// temporary file.

namespace {

// The temporary file that replace_plain_file is writing, for the signal
// handler: a fixed buffer, since a handler may not allocate.
char temporary_name[4096];
volatile sig_atomic_t temporary_exists = 0;

// SIGXFSZ: the file grew past the process's file-size limit (ulimit -f).
const int CLEAN_UP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void remove_temporary_on_signal(int signal_number)
{
    if (temporary_exists) ::unlink(temporary_name);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // ends the process as the signal would have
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
        struct sigaction action = {};
        action.sa_handler = remove_temporary_on_signal;
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

// Holds the clean-up signals back while the temporary file and what the
// handler knows of it change together; a signal that came meanwhile is
// handled when the hold ends.
struct SignalsHeld {
    sigset_t before;
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int s : CLEAN_UP_SIGNALS) sigaddset(&held, s);
        ::sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// Removes the temporary file when replace_plain_file leaves without having
// renamed it, whether by a failure or not.
struct TemporaryRemoval {
    ~TemporaryRemoval()
    {
        SignalsHeld held;
        if (temporary_exists) ::unlink(temporary_name);
        temporary_exists = 0;
    }
};

int create_temporary(const std::string& folder)
{
    static unsigned serial = 0;
    SignalsHeld held;
    for (int attempt = 0;; ++attempt) {
        const std::string name =
            folder + ".pixfix-" + std::to_string(long(::getpid())) + "-" + std::to_string(serial++);
        if (name.size() >= sizeof temporary_name) fail("name too long for a temporary file beside it");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::memcpy(temporary_name, name.c_str(), name.size() + 1);
            temporary_exists = 1;
            return fd;
        }
        if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
        fail("cannot create a temporary file in its folder");
    }
}

}  // namespace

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

void replace_plain_file(const std::string& path, const Bytes& bytes)
{
    install_clean_up();
    struct stat st;
    const bool replacing = ::stat(path.c_str(), &st) == 0;
    TemporaryRemoval removal;
    File file(create_temporary(path.substr(0, plain_name_start(path))));
    const int fd = int(file.handle());
    const uint8_t* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write the file (is the disk full?)");
        data += n;
        left -= size_t(n);
    }
    if (replacing && ::fchmod(fd, st.st_mode & 07777) != 0)
        fail("cannot give the new file the old one's permissions");
    if (::fsync(fd) != 0) fail("cannot write the file (is the disk full?)");
    file.release();
    if (::close(fd) != 0 && errno != EINTR) fail("cannot write the file (is the disk full?)");
    SignalsHeld held;
    if (::rename(temporary_name, path.c_str()) != 0) fail("cannot put the new file in place");
    temporary_exists = 0;
}

}  // namespace pixform::host
