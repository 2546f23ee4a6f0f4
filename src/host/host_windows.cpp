// The host layer on Windows: names are UTF-8 inside the program and reach
// the system only through its UTF-16 functions, as full "\\?\" paths, so no
// code page and no length limit applies to them. Only "file not found" and
// "path not found" mean missing; every other refusal is a failure.
#include <windows.h>
// After windows.h, which it needs: CommandLineToArgvW.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/failure.h"
#include "host/host.h"

namespace pixform::host {

namespace {

// Largest piece handed to one ReadFile or WriteFile call (they count in DWORD).
const size_t IO_CHUNK = size_t(1) << 30;

// Largest piece handed to one console write: older consoles refuse a write
// of 64 KiB or more as a whole, so nothing of it would show.
const size_t CONSOLE_CHUNK = size_t(16) << 10;

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool is_invalid(HANDLE handle) { return reinterpret_cast<intptr_t>(handle) == -1; }

bool begins_with(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

std::wstring to_wide(const std::string& text)
{
    std::u16string utf16;
    if (!utf8_to_utf16(text, utf16)) fail("name is not UTF-8");
    return std::wstring(utf16.begin(), utf16.end());  // wchar_t is UTF-16 on Windows
}

std::string to_utf8(const wchar_t* text)
{
    return utf16_to_utf8(std::u16string(text, text + ::wcslen(text)));
}

// The system's full path of a relative one; false when it makes none.
bool full_path_of(const std::wstring& relative, std::wstring& full)
{
    full.assign(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetFullPathNameW(relative.c_str(), DWORD(full.size()), &full[0], nullptr);
        if (got == 0) return false;
        if (got < full.size()) {  // the length without the closing NUL
            full.resize(got);
            return true;
        }
        full.assign(got, L'\0');  // too small: `got` is the size needed, NUL included
    }
}

// The system's name for one of the program's names: converted to UTF-16,
// made a full path against the current folder (which also reads "/" as "\",
// "." and "..", and drops trailing dots and blanks as every Windows program
// sees them), and given the "\\?\" prefix, under which the system applies
// no length limit. A name in the device namespace ("\\.\") stays as it is;
// a network name "\\server\share" becomes "\\?\UNC\server\share". A name
// that does not convert, or of which the system makes no full path, is a
// failure. Every path the host layer hands to the system comes from here.
std::wstring wide_path(const std::string& name)
{
    std::wstring full;
    if (!full_path_of(to_wide(name), full)) fail("no full path for name");
    if (begins_with(full, L"\\\\?\\") || begins_with(full, L"\\\\.\\")) return full;
    if (begins_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Whether a refusal of the system means that the file or a folder of its
// path does not exist. Everything else (access denied, a drive not ready, a
// name the system cannot hold) is a real failure and must not read as
// "missing".
bool means_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Letter case is the system's own: it finds a file without regard to the
// case of any letter, and a file written over a case twin keeps its name. A
// folder that Windows marks case-sensitive matches names exactly there; the
// README states that limit.

// Opens for reading or writing; the handle is invalid when the system refuses.
HANDLE open_wide(const std::string& name, DWORD access, DWORD disposition)
{
    return ::CreateFileW(wide_path(name).c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

File checked_file(HANDLE handle)
{
    File file(reinterpret_cast<intptr_t>(handle));
    if (::GetFileType(handle) != FILE_TYPE_DISK) fail("not a file");
    return file;
}

File open_handle(const std::string& name, DWORD access, DWORD disposition)
{
    HANDLE handle = open_wide(name, access, disposition);
    if (is_invalid(handle)) fail("cannot open file");
    return checked_file(handle);
}

// Opens a file that may be missing for reading: a File that is not open
// when the file or its folder does not exist, a failure for any other
// refusal.
File open_if_found(const std::string& name)
{
    HANDLE handle = open_wide(name, GENERIC_READ, OPEN_EXISTING);
    if (is_invalid(handle)) {
        if (means_missing(::GetLastError())) return File();
        fail("cannot open file");
    }
    return checked_file(handle);
}

// What a full path names, links followed to their target as on POSIX: the
// file is opened for its attributes only (which no other program's sharing
// mode refuses), with backup semantics so that a folder opens too, and the
// handle is asked. False, with the system's error, when it does not open.
bool look_at(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info, DWORD& error)
{
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (is_invalid(handle)) {
        error = ::GetLastError();
        return false;
    }
    File file(reinterpret_cast<intptr_t>(handle));
    if (!::GetFileInformationByHandle(handle, &info)) fail("cannot look at file");
    return true;
}

bool seek_to(File& file, int64_t offset)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return ::SetFilePointerEx(as_handle(file.handle()), at, nullptr, FILE_BEGIN) != 0;
}

// Writes everything at the offset; false when the system refuses.
bool write_all_at(File& file, int64_t offset, const uint8_t* data, size_t size)
{
    if (offset < 0 || !seek_to(file, offset)) return false;
    while (size > 0) {
        DWORD done = 0;
        const DWORD piece = DWORD(std::min(size, IO_CHUNK));
        if (!::WriteFile(as_handle(file.handle()), data, piece, &done, nullptr) || done == 0) return false;
        data += done;
        size -= done;
    }
    return true;
}

// Reads up to size bytes from the current position; the count read.
size_t read_some(File& file, uint8_t* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        DWORD done = 0;
        const DWORD piece = DWORD(std::min(size - got, IO_CHUNK));
        if (!::ReadFile(as_handle(file.handle()), data + got, piece, &done, nullptr)) fail("read error");
        if (done == 0) break;
        got += done;
    }
    return got;
}

void read_whole(File& file, Bytes& bytes)
{
    const int64_t length = file_length(file);
    if (uint64_t(length) > SIZE_MAX) fail("file too large");
    bytes.resize(static_cast<size_t>(length));
    if (read_some(file, bytes.data(), bytes.size()) != bytes.size()) fail("read error");
}

// The console's output code page as it was before this run, 0 when the
// process has no console or the code page was left alone.
UINT console_code_page_before = 0;

void restore_console_code_page()
{
    if (console_code_page_before != 0) ::SetConsoleOutputCP(console_code_page_before);
}

// Ctrl+C or a closed console window ends the process without running exit
// handlers: the code page goes back first, then the system's own handling
// ends the run.
BOOL WINAPI on_console_event(DWORD)
{
    restore_console_code_page();
    return FALSE;
}

// Set up once as the process starts, before anything is printed or opened.
// A name on an empty card or DVD drive gets an error back instead of a
// modal "No Disk" box that would stop a batch until someone clicks. The
// console shows the program's UTF-8 names as they are while it runs; the
// user's code page is back when the process ends.
bool start_process()
{
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const UINT before = ::GetConsoleOutputCP();  // 0 without a console
    if (before != 0 && before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
        console_code_page_before = before;
        std::atexit(restore_console_code_page);
        ::SetConsoleCtrlHandler(on_console_event, TRUE);
    }
    return true;
}

const bool PROCESS_STARTED = start_process();

// The end of the piece of at most `limit` bytes that starts at `data`, moved
// back so that no UTF-8 character is cut in two (a console shows each half
// as a wrong character).
size_t console_piece(const char* data, size_t size, size_t limit)
{
    if (size <= limit) return size;
    size_t end = limit;
    while (end > limit - 3 && (uint8_t(data[end]) & 0xC0) == 0x80) --end;
    return (uint8_t(data[end]) & 0xC0) == 0x80 ? limit : end;
}

}  // namespace

std::string command_tail(int, char**)
{
    // The arguments as the C runtime split them would lose the quotation
    // marks; the raw line keeps them. The program's name is skipped as the
    // system reads it when it starts a program: up to the first blank or tab
    // outside quotation marks, each mark turning quoting on or off, so
    // `"C:\Program Files\px"\pixform.exe` and `C:\"Program Files"\pixform.exe`
    // are one name. What follows is the tail, leading blanks included.
    (void)PROCESS_STARTED;
    const wchar_t* line = ::GetCommandLineW();
    if (line == nullptr) return std::string();
    bool quoted = false;
    for (; *line != L'\0'; ++line) {
        if (*line == L'"')
            quoted = !quoted;
        else if (!quoted && (*line == L' ' || *line == L'\t'))
            break;
    }
    return to_utf8(line);
}

namespace {

// Writes to standard output or standard error. A console counts in
// characters, not bytes (some report characters as the bytes written), so a
// piece it takes counts as written whole; a file or pipe reports bytes. A
// refused write ends the output: the console never fails the run.
void write_standard(DWORD which, const char* data, size_t size)
{
    HANDLE out = ::GetStdHandle(which);
    if (out == nullptr || is_invalid(out)) return;  // no console: nothing to show
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(out, &mode) != 0;
    while (size > 0) {
        const size_t piece = console_piece(data, size, CONSOLE_CHUNK);
        DWORD done = 0;
        if (!::WriteFile(out, data, DWORD(piece), &done, nullptr)) return;
        if (console) done = DWORD(piece);
        if (done == 0) return;
        data += done;
        size -= done;
    }
}

}  // namespace

void write_console(const char* data, size_t size) { write_standard(STD_OUTPUT_HANDLE, data, size); }

File::~File()
{
    if (handle_ != -1) ::CloseHandle(as_handle(handle_));
}

Probe probe_file(const std::string& name)
{
    Probe probe;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = 0;
    if (!look_at(wide_path(name), info, error)) {
        // A missing folder in the name is told apart from a missing file.
        if (error == ERROR_PATH_NOT_FOUND) probe.presence = Presence::NO_FOLDER;
        if (!means_missing(error)) fail("cannot look at file");
        return probe;
    }
    probe.presence = Presence::PRESENT;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A folder of that name is there but is no file: it counts as not
        // empty, so the read that follows fails as any unreadable file does.
        probe.length = 1;
        return probe;
    }
    probe.length = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return probe;
}

File open_found(const std::string& name, Probe& probe)
{
    // The look-up and the open stay two steps here: a file that another
    // program holds without sharing, or a folder, is found by its attributes
    // and fails to open, as a read of it after probe_file always has.
    probe = probe_file(name);
    if (probe.presence != Presence::PRESENT || probe.length == 0) return File();
    return open_handle(name, GENERIC_READ, OPEN_EXISTING);
}

Bytes read_file(const std::string& name)
{
    Bytes bytes;
    read_file_into(name, bytes);
    return bytes;
}

void read_file_into(const std::string& name, Bytes& bytes)
{
    File file = open_handle(name, GENERIC_READ, OPEN_EXISTING);
    read_whole(file, bytes);
}

FileImage::~FileImage() { delete[] data_; }

FileImage file_image_room(int64_t length)
{
    if (uint64_t(length) > SIZE_MAX) fail("file too large");
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    if (size == 0) return FileImage();
    return FileImage(new uint8_t[size], size);  // not cleared: reads fill every byte that is used
}

void hand_out_pages(uint8_t*, size_t) {}

void read_image_part(File& file, FileImage& image, size_t from, size_t to)
{
    if (from >= to) return;
    if (read_at(file, int64_t(from), image.data() + from, to - from) != to - from) fail("read error");
}

void give_back_pages(FileImage&) {}  // freeing the image's memory costs little here

bool read_file_if_found(const std::string& name, Bytes& bytes)
{
    File file = open_if_found(name);
    if (!file.is_open() || file_length(file) == 0) return false;
    read_whole(file, bytes);
    return true;
}

Bytes read_file_prefix(const std::string& name, size_t max_bytes)
{
    File file = open_if_found(name);
    if (!file.is_open()) return Bytes();
    Bytes bytes(max_bytes);
    bytes.resize(read_some(file, bytes.data(), max_bytes));
    return bytes;
}

// Nothing is held on Windows: callers read each file by name there.
File open_to_hold(const std::string&, int64_t&) { return File(); }

int files_to_open_beside_held() { return 64; }

void raise_open_file_limit() {}

size_t read_at(File& file, int64_t offset, uint8_t* data, size_t size)
{
    if (offset < 0 || !seek_to(file, offset)) fail("read error");
    return read_some(file, data, size);
}

void read_held_file(File& file, int64_t, Bytes& bytes)
{
    bytes.resize(size_t(file_length(file)));
    if (read_at(file, 0, bytes.data(), bytes.size()) != bytes.size()) fail("read error");
}

File create_file(const std::string& name)
{
    // Opening and then cutting keeps an existing file's own name and
    // attributes, as replacing its contents should.
    File file = open_handle(name, GENERIC_WRITE, OPEN_ALWAYS);
    if (!seek_to(file, 0) || !::SetEndOfFile(as_handle(file.handle()))) fail("cannot empty file");
    return file;
}

namespace {

// The full path of the plain file that an existing name stands for, links
// followed, in its own letter case; empty when its successor is to be
// written in place: nothing of the name exists, or it is no plain file, has
// more than one hard link, or is read-only (writing it then fails the run as
// it always has).
std::wstring replaceable_target(const std::wstring& path)
{
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (is_invalid(handle)) return std::wstring();
    File file(reinterpret_cast<intptr_t>(handle));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) ||
        info.nNumberOfLinks != 1)
        return std::wstring();
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetFinalPathNameByHandleW(handle, &target[0], DWORD(target.size()), 0);
        if (got == 0) return std::wstring();
        if (got < target.size()) {
            target.resize(got);
            return target;
        }
        target.assign(got, L'\0');  // too small: `got` is the size needed, NUL included
    }
}

}  // namespace

OutputFile create_output(const std::string& name)
{
    const std::wstring path = wide_path(name);
    const std::wstring target = replaceable_target(path);
    if (!target.empty()) {
        static unsigned serial = 0;
        const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring temporary =
                folder + to_wide(".pixform-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(serial++) + ".tmp");
            HANDLE handle =
                ::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (!is_invalid(handle)) return OutputFile(checked_file(handle), temporary, target);
            const DWORD error = ::GetLastError();
            if (error == ERROR_ACCESS_DENIED) break;  // a folder that takes no new file: written in place
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                fail("cannot create a file beside the one it replaces");
        }
    }
    return OutputFile(create_file(name), std::wstring(), path);
}

void finish_output(OutputFile& output)
{
    close_file(output.file);
    if (!output.beside()) return;
    // Not written through: this guards against failed writes, not power cuts.
    if (!::MoveFileExW(output.temporary().c_str(), output.target().c_str(), MOVEFILE_REPLACE_EXISTING))
        fail("cannot put the new file in place");
    output.placed();
}

OutputFile::~OutputFile()
{
    if (!beside()) return;
    file = File();
    ::DeleteFileW(temporary_.c_str());
}

// Windows has no file-size signal: a write past a limit simply fails.
void prepare_process() {}

int usable_cores()
{
    DWORD_PTR process = 0, system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count > 1 ? count : 1;
}

bool address_space_limited() { return false; }

std::thread start_thread(std::function<void()> work) { return std::thread(std::move(work)); }

File take_output(const std::string& name)
{
    // No sharing: while this build holds the file, no other Windows process
    // can open it, so of two builds to one name only one writes. A new file
    // is made with CREATE_NEW, so two builds never both create it.
    const std::wstring path = wide_path(name);
    for (DWORD disposition : {DWORD(CREATE_NEW), DWORD(OPEN_EXISTING)}) {
        HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!is_invalid(handle)) {
            File file = checked_file(handle);
            // A lock on the whole file as well: where the same file is also
            // open through a network share, or where these calls are carried
            // out as POSIX ones (wine), a build on the other side sees
            // locks, not sharing modes. A file system that keeps no locks
            // leaves the sharing mode as the one hold.
            OVERLAPPED from_start = {};
            if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                             MAXDWORD, &from_start))
                return file;
            const DWORD error = ::GetLastError();
            if (error == ERROR_LOCK_VIOLATION) return File();
            if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) fail("cannot lock file");
            return file;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return File();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_NOT_FOUND)
            fail("cannot open file");
    }
    fail("cannot open file");
}

int64_t file_length(File& file)
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(as_handle(file.handle()), &size)) fail("cannot query file length");
    return int64_t(size.QuadPart);
}

void write_at(File& file, int64_t offset, const uint8_t* data, size_t size)
{
    if (offset < 0) fail("negative file offset");
    if (!write_all_at(file, offset, data, size)) fail("write error");
}

void write_at_quietly(File& file, int64_t offset, const uint8_t* data, size_t size) noexcept
{
    (void)write_all_at(file, offset, data, size);
}

void close_file(File& file)
{
    if (!file.is_open()) return;
    HANDLE handle = as_handle(file.handle());
    file.release();
    if (!::CloseHandle(handle)) fail("close error");
}

namespace {

// A folder search, closed however the listing ends.
struct Search {
    HANDLE handle;
    ~Search()
    {
        if (!is_invalid(handle)) ::FindClose(handle);
    }
};

// Whether a listed entry is a regular file: folders and devices are not; a
// link is followed to what it names, and a link to nothing is left out, as
// on POSIX.
bool is_listed_file(const std::wstring& folder_path, const WIN32_FIND_DATAW& entry)
{
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = 0;
    if (look_at(folder_path + entry.cFileName, info, error))
        return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!means_missing(error)) fail("cannot look at file");
    return false;
}

}  // namespace

std::vector<std::string> list_matching(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    if (folder.find_first_of("*?") != std::string::npos) return names;
    // The folder part is empty, or ends in a separator or a drive's colon, so
    // "*" appended to it names every entry of that folder.
    std::wstring search_path = wide_path(folder + "*");
    WIN32_FIND_DATAW entry;
    Search search{
        ::FindFirstFileExW(search_path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0)};
    if (is_invalid(search.handle)) {
        if (means_missing(::GetLastError())) return names;  // no such folder, or nothing in it
        fail("cannot list folder");
    }
    search_path.erase(search_path.find_last_of(L'\\') + 1);  // the folder's path, ending in "\"
    do {
        if (!is_listed_file(search_path, entry)) continue;
        const std::string name = to_utf8(entry.cFileName);
        if (wildcard_match(pattern, name)) names.push_back(name);
    } while (::FindNextFileW(search.handle, &entry));
    if (::GetLastError() != ERROR_NO_MORE_FILES) fail("cannot list folder");
    sort_listing(names);
    return names;
}

// pixfix's plain paths, its error console and the file replaced through a
// temporary file. Names go through wide_path like every other name.

namespace {

// The temporary files written and not yet renamed into place or removed,
// each open until the sync. The console's Ctrl+C handler runs on a thread of
// its own, so both sides take the lock.
struct Staged {
    std::wstring temporary;
    std::wstring path;
    File file;  // open from its writing to its sync
    bool pending = true;
};
SRWLOCK staged_lock = SRWLOCK_INIT;
std::vector<Staged> staged;

// The caller holds the lock.
void remove_staged(Staged& s)
{
    if (!s.pending) return;
    if (s.file.is_open()) {
        HANDLE handle = as_handle(s.file.handle());
        s.file.release();
        ::CloseHandle(handle);
    }
    ::DeleteFileW(s.temporary.c_str());
    s.pending = false;
}

// Ctrl+C, Ctrl+Break or a closed console: the temporary files go (opened
// with delete sharing, each goes at the latest as the process ends), then
// the next handler and the system's own end the run.
BOOL WINAPI remove_temporaries_on_event(DWORD)
{
    ::AcquireSRWLockExclusive(&staged_lock);
    for (Staged& s : staged)
        if (s.pending) ::DeleteFileW(s.temporary.c_str());
    ::ReleaseSRWLockExclusive(&staged_lock);
    return FALSE;
}

// Creates the temporary file beside `path` and lists it under the lock. Its
// name says whose it is: the program's prefix, the process and a serial
// number.
size_t create_temporary(const std::string& path)
{
    static unsigned serial = 0;
    const std::string folder = path.substr(0, plain_name_start(path));
    for (int attempt = 0;; ++attempt) {
        std::wstring name =
            wide_path(folder + staged_file_prefix() + std::to_string(::GetCurrentProcessId()) + "-" +
                      std::to_string(serial++));
        ::AcquireSRWLockExclusive(&staged_lock);
        HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = ::GetLastError();
        size_t n = staged.size();
        if (!is_invalid(handle))
            staged.push_back(
                Staged{std::move(name), wide_path(path), File(reinterpret_cast<intptr_t>(handle)), true});
        ::ReleaseSRWLockExclusive(&staged_lock);
        if (!is_invalid(handle)) return n;
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100) continue;
        fail("cannot create a temporary file in its folder");
    }
}

}  // namespace

std::vector<std::string> program_arguments(int, char**)
{
    (void)PROCESS_STARTED;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) fail("cannot read the command line");
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void write_error_console(const char* data, size_t size) { write_standard(STD_ERROR_HANDLE, data, size); }

size_t plain_name_start(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string file_key(const std::string& path)
{
    std::u16string utf16;
    if (!utf8_to_utf16(path, utf16)) return path;
    std::wstring full;
    if (!full_path_of(std::wstring(utf16.begin(), utf16.end()), full)) return path;
    return ascii_upper(to_utf8(full.c_str()));
}

bool read_plain_file(const std::string& path, Bytes& bytes)
{
    // A folder does not open as a file at all; it is named for what it is.
    const DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) fail("not a file");
    File file = open_if_found(path);
    if (!file.is_open()) return false;
    read_whole(file, bytes);
    return true;
}

size_t stage_plain_file(const std::string& path, const Bytes& bytes)
{
    static const bool handler_set = ::SetConsoleCtrlHandler(remove_temporaries_on_event, TRUE) != 0;
    (void)handler_set;
    const size_t n = create_temporary(path);
    ::AcquireSRWLockExclusive(&staged_lock);
    Staged& s = staged[n];  // the list grows only on this thread
    ::ReleaseSRWLockExclusive(&staged_lock);
    if (!write_all_at(s.file, 0, bytes.data(), bytes.size())) {
        ::AcquireSRWLockExclusive(&staged_lock);
        remove_staged(staged[n]);
        ::ReleaseSRWLockExclusive(&staged_lock);
        fail("cannot write the file (is the disk full?)");
    }
    return n;
}

void end_if_interrupted() {}

std::vector<StagingFailure> sync_staged_files()
{
    // Every file is written before the first is flushed, so that the system
    // can write them out together.
    bool synced = true;
    ::AcquireSRWLockExclusive(&staged_lock);
    for (Staged& s : staged) {
        if (!s.pending || !s.file.is_open()) continue;
        synced = synced && ::FlushFileBuffers(as_handle(s.file.handle())) != 0;
        HANDLE handle = as_handle(s.file.handle());
        s.file.release();
        synced = synced && ::CloseHandle(handle) != 0;
    }
    ::ReleaseSRWLockExclusive(&staged_lock);
    if (!synced) fail("cannot write the file (is the disk full?)");
    return {};  // a file that could not be written failed when it was staged
}

std::vector<size_t> put_staged_files_in_place()
{
    std::vector<size_t> not_placed;
    ::AcquireSRWLockExclusive(&staged_lock);
    for (size_t n = 0; n < staged.size(); ++n) {
        Staged& s = staged[n];
        if (!s.pending) continue;
        if (!s.file.is_open() && ::MoveFileExW(s.temporary.c_str(), s.path.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            s.pending = false;
        else
            not_placed.push_back(n);
    }
    ::ReleaseSRWLockExclusive(&staged_lock);
    return not_placed;
}

void drop_staged_files()
{
    ::AcquireSRWLockExclusive(&staged_lock);
    for (Staged& s : staged) remove_staged(s);
    ::ReleaseSRWLockExclusive(&staged_lock);
}

void replace_plain_file(const std::string& path, const Bytes& bytes)
{
    struct Dropped {
        ~Dropped() { drop_staged_files(); }
    } dropped;
    stage_plain_file(path, bytes);
    (void)sync_staged_files();
    if (!put_staged_files_in_place().empty()) fail("cannot put the new file in place");
}

}  // namespace pixform::host
