// The host layer: the only code that talks to the operating system. It turns
// the program's DOS names (drive letters, "\" folders, upper case) into host
// paths, finds existing files and folders without regard to letter case, and
// reads, creates and writes files. One implementation per host family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/bytes.h"

namespace pixform::host {

// The command tail: on a host that splits the command line itself, the
// arguments from the first one on, joined with one space each.
std::string command_tail(int argc, char** argv);

// Writes bytes to standard output unchanged (CR LF stays CR LF).
void write_console(const char* data, size_t size);

// An open file. Closing happens in close_file, or when the handle goes out
// of scope (as the stack unwinds after a failure).
class File {
public:
    File() = default;
    explicit File(intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    intptr_t handle() const { return handle_; }
    bool is_open() const { return handle_ != -1; }
    void release() { handle_ = -1; }

private:
    intptr_t handle_ = -1;
};

// What a look-up of an existing file found. A folder of the name that does
// not exist is told apart from a missing file in an existing folder.
enum class Presence { NO_FOLDER, MISSING, PRESENT };

struct Probe {
    Presence presence = Presence::MISSING;
    int64_t length = 0;  // bytes, when PRESENT
};

// Looks the name up; creates and deletes nothing.
Probe probe_file(const std::string& name);

// probe_file and the opening for reading in one look-up: `probe` tells what
// probe_file would, and the File is open when the file is PRESENT with a
// length above 0. A file that is there and not empty but does not open is a
// failure. Creates and deletes nothing.
File open_found(const std::string& name, Probe& probe);

// The whole file. A file that cannot be opened or read is a failure.
Bytes read_file(const std::string& name);

// A whole file held in memory of its own. The file is read, whole or in
// parts, into fresh pages that the system clears as it hands them out, with
// no clearing pass of their own.
// Not a mapping of the file: a file cut short by another program while it
// is read is a read failure, never a fault later.
class FileImage {
public:
    FileImage() = default;
    FileImage(uint8_t* data, size_t size) : data_(data), size_(size) {}
    FileImage(FileImage&& other) noexcept : data_(other.data_), size_(other.size_)
    {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    FileImage& operator=(FileImage&&) = delete;
    ~FileImage();

    const uint8_t* data() const { return data_; }
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The whole file, as read_file, into `bytes`, whose storage is kept: a
// caller that reads many files of one size in turn allocates once.
void read_file_into(const std::string& name, Bytes& bytes);

// The whole of a file that open_found opened, `length` bytes long, as a
// FileImage. A file that cannot be read is a failure.
FileImage read_file_image(File& file, int64_t length);

// The same read in parts: room for all `length` bytes, whose pages are
// handed out only as parts are read into them, and the file's bytes from
// `from` up to `to` read into the image at their own offsets. A file that
// ends before `to` or cannot be read is a failure, as for the whole.
FileImage file_image_room(int64_t length);
void read_image_part(File& file, FileImage& image, size_t from, size_t to);

// Has the system hand out the pages of this memory now, all at once, rather
// than one fault at a time as they are first written; nothing where it
// cannot. The bytes stay as they are.
void hand_out_pages(uint8_t* data, size_t size);

// Gives the image's pages back to the system before the image goes, for a
// caller whose last reader is done with it on another thread than the one
// that frees it: the freeing then costs that thread little. The bytes are
// not to be read again.
void give_back_pages(FileImage& image);

// The whole file into `bytes` when it exists and is not empty, and true;
// false, with nothing read, for a missing or empty file (the existence
// probe and the read in one). Any other failure to read is a failure.
bool read_file_if_found(const std::string& name, Bytes& bytes);

// Up to max_bytes from the start of the file; empty when the file is missing.
Bytes read_file_prefix(const std::string& name, size_t max_bytes);

// Opens a regular file that a job reads more than once (a header now, the
// whole file later) and holds it, so that it is looked up and opened once;
// `length` is its length then. A File that is not open when the name is no
// regular file, when holding one more would leave fewer than a few of the
// open files the process may have for files opened by name, or on a host
// that holds nothing: the caller then reads the file by name.
File open_to_hold(const std::string& name, int64_t& length);

// How many files a job may have open at once beside those open_to_hold
// holds (the standard streams and the output among them); a few at least.
int files_to_open_beside_held();

// Raises the process's soft limit of open files to its hard limit, so that
// open_to_hold can hold more files; nothing where the host has no such
// limit or does not allow it.
void raise_open_file_limit();

// Up to `size` bytes from `offset` of an open file; fewer only where the
// file ends. A read that fails is a failure.
size_t read_at(File& file, int64_t offset, uint8_t* data, size_t size);

// The whole of a held file into `bytes` (storage kept), given the length it
// had when open_to_hold opened it: one read while it still has that length.
// A file whose length has changed since is read whole at its present length,
// as a file not held would be; a read that fails, or a file cut short while
// it is read, is a failure.
void read_held_file(File& file, int64_t length, Bytes& bytes);

// Creates the file afresh at length 0, replacing the contents of a file whose
// name matches without regard to case (that file keeps its name).
File create_file(const std::string& name);

// A file that extraction makes whole. A name that no file has yet is
// created and written in place, as create_file does. A plain file that
// exists already (through a symbolic link: the link's target) stays as it is
// until its successor is complete: the bytes go into a new file of this
// program's own beside it, created exclusively, which finish_output renames
// over it, so the old file keeps its name on disk and its permission bits.
// A file with more than one hard link, and anything that is no plain file,
// is written in place. Nothing is synced: this guards against failed
// writes, not power cuts.
#ifdef _WIN32
using HostPath = std::wstring;
#else
using HostPath = std::string;
#endif

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(File opened, HostPath temporary, HostPath target)
        : file(std::move(opened)), temporary_(std::move(temporary)), target_(std::move(target))
    {
    }
    OutputFile(OutputFile&& other) noexcept
        : file(std::move(other.file)),
          temporary_(std::move(other.temporary_)),
          target_(std::move(other.target_))
    {
        other.temporary_.clear();
    }
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file beside its target that was never put in place is closed and
    // removed: the target stays whole.
    ~OutputFile();

    // Whether the bytes go into a file beside the target rather than into
    // the target itself.
    bool beside() const { return !temporary_.empty(); }
    const HostPath& temporary() const { return temporary_; }
    const HostPath& target() const { return target_; }
    void placed() { temporary_.clear(); }

    File file;

private:
    HostPath temporary_;  // empty when the file is written in place
    HostPath target_;
};

OutputFile create_output(const std::string& name);

// Closes the file and, when it was written beside its target, renames it
// over the target. A failure leaves the target as it was.
void finish_output(OutputFile& output);

// Readies the process for the run: a file-size limit (ulimit -f) makes a
// write fail, and so go to the error trap, instead of ending the process by
// signal.
void prepare_process();

// The processor cores this process may run on (1 at least): a second thread
// is worth starting only when there is more than one.
int usable_cores();

// Whether the process runs under a limit of its address space (ulimit -v):
// then each thread's stack, kept by the C library after the thread ends,
// takes room that the work may need, and extra threads are not started.
bool address_space_limited();

// Starts `work` on a thread of its own, away from the calling thread's core
// where the process may use another one: a system that puts a new thread on
// its parent's core has the two take turns there until it moves one of them
// (a time slice, about 0.7 ms, each time). Once it runs, the thread may move
// to any core the process may use.
std::thread start_thread(std::function<void()> work);

// Takes a build's output file for this process: creates it, empty and
// exclusively, when it does not exist, otherwise opens it with its contents
// kept, and holds it so that no other process can take it until it is
// closed. A file that another process holds gives a File that is not open.
File take_output(const std::string& name);

int64_t file_length(File& file);
// Writes all the bytes at `offset`; one that cannot be written is a
// failure. A large write may have its room on disk reserved first, which
// leaves the file's length alone; a write that fails gives back what it
// reserved past the file's end.
void write_at(File& file, int64_t offset, const uint8_t* data, size_t size);
void close_file(File& file);

// Writes what it can and reports nothing: for keeping what a step had made
// while the stack unwinds after a failure.
void write_at_quietly(File& file, int64_t offset, const uint8_t* data, size_t size) noexcept;

// The regular files of a folder whose names match a pattern of "*" (any run,
// also none) and "?" (one byte), letters compared without regard to case,
// in listing order (sort_listing). A folder that does not exist, or a folder
// name holding a wildcard, gives no names.
std::vector<std::string> list_matching(const std::string& folder, const std::string& pattern);

// The listing's order, the same on every host: shorter names first, then
// byte order of the upper-cased names, and names equal but for case in byte
// order. The frame files that /X writes, the frame number in hexadecimal at
// the end of the stem, so come back in frame order at any count.
void sort_listing(std::vector<std::string>& names);

// Byte-level helpers shared with the listing, exposed for tests.
bool wildcard_match(const std::string& pattern, const std::string& name);
std::string ascii_upper(const std::string& text);

// Names are UTF-8 inside the program where the system's own names are UTF-16.
// utf8_to_utf16 is false for bytes that are not UTF-8 (cut-short or overlong
// sequences, surrogates, values above U+10FFFF). utf16_to_utf8 turns an
// unpaired surrogate into its own three-byte form, which utf8_to_utf16
// refuses, so such a name fails when it goes back to the system.
bool utf8_to_utf16(const std::string& text, std::u16string& wide);
std::string utf16_to_utf8(const std::u16string& wide);

// pixfix's access to the system. Its names are plain paths, used exactly as
// given: no DOS rules, no drive letters of their own, no matching without
// regard to case. On Windows they are UTF-8 like every name of the program.

// The program's arguments from the first one on, each as given (on Windows
// the system's UTF-16 command line split by CommandLineToArgvW, in UTF-8).
std::vector<std::string> program_arguments(int argc, char** argv);

// Writes bytes to standard error unchanged; never fails the run.
void write_error_console(const char* data, size_t size);

// Where the last part of a plain path starts: behind its last folder
// separator ("/", and on Windows also "\" and a drive's ":").
size_t plain_name_start(const std::string& path);

// A key that two spellings of one plain path share ("../sub/G.PNG" and
// "G.PNG" from within sub): the path with its folder resolved by the system
// where that folder exists (on Windows also without regard to case), else
// the path as given. Never fails.
std::string file_key(const std::string& path);

// The whole file into `bytes` and true; false, with nothing read, when no
// file of that name exists. Any other failure to read is a failure.
bool read_plain_file(const std::string& path, Bytes& bytes);

// Many files replaced at once, each either as it was or whole and new: each
// file's bytes go into a temporary file of its own in the file's folder
// (stage_plain_file), then all of them are made durable together
// (sync_staged_files), then each is renamed into place. Until it is renamed
// a failure, an interrupt (Ctrl+C, SIGINT, SIGTERM, SIGHUP, and SIGXFSZ of
// a file-size limit) or a full disk removes the temporary file and leaves
// the file as it was. A temporary file is named for the program that
// stages it (".pixfix-" unless name_staged_files says otherwise), the
// process and a serial number, so that one left by a run killed outright is
// plainly that program's. On POSIX a replaced file keeps its permission bits.

// The program whose staged files these are ("pixsheet"): their names begin
// with a dot and it. Called once at start, before anything is staged.
void name_staged_files(const char* program);
// The beginning of those names, as the host's staging code forms them.
const std::string& staged_file_prefix();

// Writes the bytes to a new temporary file beside `path` (on POSIX on a
// thread of its own, while the caller goes on); gives its number. The bytes
// must stay as they are until sync_staged_files returns.
size_t stage_plain_file(const std::string& path, const Bytes& bytes);

// A staged file that could not be written, and why; it is staged no more.
struct StagingFailure {
    size_t n;
    const char* what;
};

// Waits until every staged file is written, then makes their bytes durable,
// all written before the first is waited for. Gives the files that could
// not be written; a failure of the sync itself leaves them staged (drop
// them).
std::vector<StagingFailure> sync_staged_files();

// An interrupt that came while a file was being staged ends the run here:
// the temporary files are removed and the process ends by that signal.
// Called between files of a long run.
void end_if_interrupted();

// Renames every staged file into place (several at a time where that is
// faster); gives the numbers of those that could not be.
std::vector<size_t> put_staged_files_in_place();

// Removes every staged file that was not put in place.
void drop_staged_files();

// The same for one file: staged, synced, put in place (or dropped).
void replace_plain_file(const std::string& path, const Bytes& bytes);

}  // namespace pixform::host
