// Shared test helpers: hex text to bytes, the bitmaps /X writes, scratch
// folders, file access and running the built pixform binary in a folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pixform::test {

using ByteString = std::vector<uint8_t>;

// "01 80 0F" (blanks anywhere) to bytes.
ByteString hex(const std::string& text);
std::string to_hex(const ByteString& bytes);

// Little-endian fields and concatenation, for inputs built field by field.
ByteString le16(int v);
ByteString le32(int64_t v);  // the low 32 bits
ByteString cat(std::initializer_list<ByteString> parts);
void append(ByteString& to, const ByteString& bytes);
std::string as_string(const ByteString& bytes);
ByteString as_bytes(const std::string& text);

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Regular files and folders below, relative paths, sorted.
    std::vector<std::string> listing() const;

private:
    std::string path_;
};

// The game palette as a bitmap stores it: 256 entries of blue, green, red
// and 0 (1024 bytes). Input bitmaps carry it so that /B names no palette.
ByteString game_palette();

// An 8-bit bitmap laid out as /X writes it, field by field: the 14-byte file
// header, the 40-byte information header (2834 pixels per metre, 256
// colours used and important), the palette (1024 bytes, the game's unless
// another is given), then `stored_rows` exactly as stored: padding
// included, bottom row first for a positive height.
ByteString frame_bitmap(int32_t width, int32_t height, const ByteString& stored_rows,
                        const ByteString& palette = game_palette());

// The same from rows in hex, top row first: each is padded with 0 to a
// multiple of 4 bytes and stored bottom row first; the height is their count.
ByteString frame_bitmap(int32_t width, const std::vector<std::string>& rows_top_first,
                        const ByteString& palette = game_palette());

// An SLP file built by hand: one row of a frame is its outline paddings and
// its draw commands as hex text (EndOfRow included).
struct SlpRow {
    int left;
    int right;
    std::string commands;
};
// A frame's record fields and its rows; `height` is written as given, so a
// record may claim other rows than it has.
struct SlpFrame {
    int64_t width;
    int64_t height;
    int64_t center_x;
    int64_t center_y;
    std::vector<SlpRow> rows;
};
// The header ("2.0N", the frame count, the comment), the frame records, then
// each frame's outline table, command offsets and rows, as /B lays them out.
ByteString slp_of(const std::vector<SlpFrame>& frames);

void write_file(const std::string& path, const ByteString& bytes);
void write_file(const std::string& path, const std::string& bytes);
ByteString read_file(const std::string& path);
bool exists(const std::string& path);
// The names of the entries of one folder that are not folders, sorted
// (none for a folder that cannot be read).
std::vector<std::string> files_in(const std::string& folder);
void make_dir(const std::string& path);
// Leaves a socket entry of that name behind, its descriptor closed: an entry
// that has no length and does not open. POSIX only.
void bind_socket(const std::string& path);

struct RunResult {
    std::string out;  // standard output, bytes as written
    int status = -1;  // exit status, -1 when the process did not exit normally
    std::string err;  // standard error, when the run captured it
};

// Runs the built binary with the given arguments in `folder`.
RunResult run_pixform(const std::string& folder, const std::vector<std::string>& args);

// The same under a file-size limit (RLIMIT_FSIZE, set in the child before it
// starts the program; 0 for none): a write past `max_file_bytes` fails. With
// `one_core` the program may run on one processor core only, as under
// `taskset -c`. POSIX only.
RunResult run_pixform_with_size_limit(const std::string& folder, const std::vector<std::string>& args,
                                      uint64_t max_file_bytes, bool one_core = false);

// The same with the address space held to `bytes` by prlimit, on all
// cores or on one. POSIX only.
RunResult run_pixform_within(const std::string& folder, uint64_t bytes, const std::vector<std::string>& args,
                             bool one_core);

// Runs any program (argv[0] is its path) in `folder`; stdout is captured.
RunResult run_command(const std::string& folder, const std::vector<std::string>& argv);

// The same with standard error captured too, apart from standard output.
RunResult run_command_with_errors(const std::string& folder, const std::vector<std::string>& argv);

}  // namespace pixform::test
