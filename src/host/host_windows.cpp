// The host layer on Windows. Names go to the system as they stand: both "\"
// and "/" separate folders there, drive letters are the system's own, and the
// system finds files without regard to letter case. The command tail is the
// raw rest of the process's command line, so quotation marks stay bytes.
#include <windows.h>

#include <algorithm>

#include "host/failure.h"
#include "host/host.h"

namespace pixform::host {

namespace {

// Largest piece handed to one ReadFile or WriteFile call (they count in DWORD).
const size_t IO_CHUNK = size_t(1) << 30;

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool is_invalid(HANDLE handle) { return reinterpret_cast<intptr_t>(handle) == -1; }

File open_handle(const std::string& name, DWORD access, DWORD disposition)
{
    HANDLE handle =
        ::CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (is_invalid(handle)) fail("cannot open file");
    File file(reinterpret_cast<intptr_t>(handle));
    if (::GetFileType(handle) != FILE_TYPE_DISK) fail("not a file");
    return file;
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

}  // namespace

std::string command_tail(int, char**)
{
    // The arguments as the C runtime split them would lose the quotation
    // marks; the raw line keeps them. The program's name is skipped the way
    // the runtime does it: a quoted name up to its closing mark, otherwise up
    // to the first blank. What follows is the tail, leading blanks included.
    const char* line = ::GetCommandLineA();
    if (line == nullptr) return std::string();
    if (*line == '"') {
        ++line;
        while (*line != '\0' && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
    }
    return std::string(line);
}

void write_console(const char* data, size_t size)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || is_invalid(out)) return;  // no console: nothing to show
    while (size > 0) {
        DWORD done = 0;
        const DWORD piece = DWORD(std::min(size, IO_CHUNK));
        if (!::WriteFile(out, data, piece, &done, nullptr) || done == 0) return;  // never fails the run
        data += done;
        size -= done;
    }
}

File::~File()
{
    if (handle_ != -1) ::CloseHandle(as_handle(handle_));
}

Probe probe_file(const std::string& name)
{
    Probe probe;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) {
        // A missing folder in the name is told apart from a missing file; any
        // other refusal (a name the system cannot hold) is simply not found.
        if (::GetLastError() == ERROR_PATH_NOT_FOUND) probe.presence = Presence::NO_FOLDER;
        return probe;
    }
    probe.presence = Presence::PRESENT;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A folder of that name is there but is no file: it counts as not
        // empty, so the read that follows fails as any unreadable file does.
        probe.length = 1;
        return probe;
    }
    probe.length = int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return probe;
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
    const int64_t length = file_length(file);
    if (uint64_t(length) > SIZE_MAX) fail("file too large");
    bytes.resize(static_cast<size_t>(length));
    if (read_some(file, bytes.data(), bytes.size()) != bytes.size()) fail("read error");
}

bool read_file_if_found(const std::string& name, Bytes& bytes)
{
    const Probe probe = probe_file(name);
    if (probe.presence != Presence::PRESENT || probe.length == 0) return false;
    read_file_into(name, bytes);
    return true;
}

Bytes read_file_prefix(const std::string& name, size_t max_bytes)
{
    const Probe probe = probe_file(name);
    if (probe.presence != Presence::PRESENT) return Bytes();
    File file = open_handle(name, GENERIC_READ, OPEN_EXISTING);
    Bytes bytes(max_bytes);
    bytes.resize(read_some(file, bytes.data(), max_bytes));
    return bytes;
}

File create_file(const std::string& name)
{
    // Opening and then cutting keeps an existing file's own name and
    // attributes, as replacing its contents should.
    File file = open_handle(name, GENERIC_WRITE, OPEN_ALWAYS);
    if (!seek_to(file, 0) || !::SetEndOfFile(as_handle(file.handle()))) fail("cannot empty file");
    return file;
}

File take_output(const std::string& name)
{
    // No sharing: while this build holds the file, no other process can open
    // it, so of two builds to one name only one writes. A new file is made
    // with CREATE_NEW, so two builds never both create it.
    for (DWORD disposition : {DWORD(CREATE_NEW), DWORD(OPEN_EXISTING)}) {
        HANDLE handle = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!is_invalid(handle)) {
            File file(reinterpret_cast<intptr_t>(handle));
            if (::GetFileType(handle) != FILE_TYPE_DISK) fail("not a file");
            // A lock on every byte as well: where the file system is shared
            // with another system (wine maps it to a POSIX lock), a build
            // there sees this one too.
            OVERLAPPED whole = {};
            if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                              MAXDWORD, &whole)) {
                if (::GetLastError() == ERROR_LOCK_VIOLATION) return File();
                fail("cannot lock file");
            }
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

std::vector<std::string> list_matching(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    if (folder.find_first_of("*?") != std::string::npos) return names;
    // The folder part is empty, or ends in a separator or a drive's colon, so
    // "*" appended to it names every entry of that folder.
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &entry);
    if (is_invalid(search)) return names;  // no such folder, or nothing in it
    do {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
        const std::string name = entry.cFileName;
        if (wildcard_match(pattern, name)) names.push_back(name);
    } while (::FindNextFileA(search, &entry));
    ::FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string upper_a = ascii_upper(a), upper_b = ascii_upper(b);
        return upper_a != upper_b ? upper_a < upper_b : a < b;  // equal upper names in byte order
    });
    return names;
}

}  // namespace pixform::host
