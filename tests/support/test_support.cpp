// Test helpers. Tests may use the host system directly; the program may not.
#include "support/test_support.h"

#include "bmp/bmp_template.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace pixform::test {

// Keeps the hex digits and drops other characters before pairing, so blanks and line breaks may
// fall even inside a byte: "1 2" gives the byte 12. A text without digits gives an empty result.
ByteString hex(const std::string& text)
{
    ByteString out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // An odd count would leave the last digit without a partner, and a typing slip in a test's
    // bytes would pass as a value of its own.
    if (digits.size() % 2 != 0) throw std::runtime_error("odd hex text: " + text);
    // Two digits make a byte: "01 80 0F" has become "01800F", and i = 0, 2, 4 yields 01, 80, 0F.
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes upper-case pairs with one blank between them, the form expected values have in the tests;
// hex() turns the result back into the same bytes.
std::string to_hex(const ByteString& bytes)
{
    static const char* DIGITS = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The blank goes before a byte, not after it, so the text neither starts nor ends with
        // one.
        if (i) out += ' ';
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    return out;
}

// The casts keep the low 8 bits of each part, low byte first: 1078 is 0x0436 and gives 36 04. A
// negative value comes out in two's complement, -1 as FF FF.
ByteString le16(int v) { return {uint8_t(v), uint8_t(v >> 8)}; }

ByteString le32(int64_t v)
{
    // The conversion reduces modulo 2^32, so negative centres become two's complement (-1 gives FF
    // FF FF FF) and the shifts below work on an unsigned value.
    const uint32_t u = uint32_t(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

ByteString cat(std::initializer_list<ByteString> parts)
{
    ByteString out;
    for (const ByteString& p : parts) append(out, p);
    return out;
}

// The two arguments must be different vectors: insert may not copy from the vector it is growing.
void append(ByteString& to, const ByteString& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

std::string as_string(const ByteString& bytes) { return std::string(bytes.begin(), bytes.end()); }
ByteString as_bytes(const std::string& text) { return ByteString(text.begin(), text.end()); }

// Builds the file in two buffers, header with records and the frames' data, which grow together
// and are joined at the end. The size of the first is known from the frame count, so absolute file
// offsets can be written before the data behind them exists.
ByteString slp_of(const std::vector<SlpFrame>& frames)
{
    // 4 bytes of version, 4 of count, 18 of text and 6 zeros make the 32 header bytes that
    // first_block counts on.
    ByteString head = cat(
        {as_bytes("2.0N"), le32(int64_t(frames.size())), as_bytes("RGE RLE shape file"), ByteString(6, 0)});
    ByteString blocks;
    // The header's 32 bytes and 32 for each record: with two frames the first block starts at 96.
    const int64_t first_block = 32 + 32 * int64_t(frames.size());
    for (const SlpFrame& f : frames) {
        // The outline table comes first in a frame's block, at 4 bytes a row, and the offset table
        // follows it. One frame of two rows has its outline at 64 and its offsets at 72.
        const int64_t outline = first_block + int64_t(blocks.size());
        const int64_t offsets = outline + 4 * int64_t(f.rows.size());
        append(head, cat({le32(offsets), le32(outline), le32(0), le32(0), le32(f.width), le32(f.height),
                          le32(f.center_x), le32(f.center_y)}));
        ByteString commands;
        ByteString offset_table;
        for (const SlpRow& r : f.rows) {
            append(blocks, cat({le16(r.left), le16(r.right)}));
            // Must run before this row's commands are appended, since their size so far is where
            // the row starts. In the example of two rows at 72, row 0 starts at 72 + 8 = 80; if
            // its commands take 3 bytes, row 1 starts at 83.
            append(offset_table, le32(offsets + 4 * int64_t(f.rows.size()) + int64_t(commands.size())));
            append(commands, hex(r.commands));
        }
        // The outline entries are already in blocks; offsets, then commands must follow in this
        // order, or the positions computed above point elsewhere.
        append(blocks, offset_table);
        append(blocks, commands);
    }
    return cat({head, blocks});
}

ByteString game_palette()
{
    // Skips the 14-byte and 40-byte headers to reach the first palette entry.
    const uint8_t* palette = pixform::bmp_template() + 54;  // checked byte for byte by its own test
    return ByteString(palette, palette + 1024);
}

// The size fields come from the length of stored_rows, not from width and height, which are
// written as given and not compared with the rows. A 13 x 5 bitmap with 80 stored bytes has a file
// size of 1158.
ByteString frame_bitmap(int32_t width, int32_t height, const ByteString& stored_rows,
                        const ByteString& palette)
{
    // The pixel data offset below is fixed at 54 + 1024 = 1078, so a palette of another length
    // would move the rows away from it.
    if (palette.size() != 1024) throw std::runtime_error("a palette of 256 entries is 1024 bytes");
    const int64_t data_size = int64_t(stored_rows.size());
    return cat({hex("42 4D"),            // +0 signature
                le32(1078 + data_size),  // +2 file size
                le32(0),                 // +6 two reserved fields
                le32(1078),              // +10 pixel data offset
                le32(40),                // +14 information header size
                le32(width),             // +18 width
                le32(height),            // +22 height
                le16(1),                 // +26 planes
                le16(8),                 // +28 bits per pixel
                le32(0),                 // +30 compression: none
                le32(data_size),         // +34 pixel data size
                le32(2834), le32(2834),  // +38, +42 pixels per metre
                le32(256), le32(256),    // +46 colours used, +50 important
                palette,                 // +54 blue, green, red, 0 per entry
                stored_rows});           // +1078
}

ByteString frame_bitmap(int32_t width, const std::vector<std::string>& rows_top_first,
                        const ByteString& palette)
{
    // Integer division rounds up to a multiple of 4: width 9 gives 12 / 4 * 4 = 12, 13 gives 16
    // and 96 stays 96.
    const size_t stride = size_t(width + 3) / 4 * 4;
    ByteString stored;
    // Walking the rows backwards turns the top-first order of the test's text into the
    // bottom-first order of the file.
    for (auto row = rows_top_first.rbegin(); row != rows_top_first.rend(); ++row) {
        ByteString bytes = hex(*row);
        // The limit is the stored length, so a row may spell out its own padding: at width 6 up to
        // 8 bytes are accepted. Shorter rows are filled with zeros; without this check resize
        // would cut a longer one off unnoticed.
        if (bytes.size() > stride) throw std::runtime_error("row longer than its width: " + *row);
        bytes.resize(stride, 0);
        append(stored, bytes);
    }
    return frame_bitmap(width, int32_t(rows_top_first.size()), stored, palette);
}

ScratchDir::ScratchDir()
{
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset; otherwise the folder would land in the root.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/pixform-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a closing
    // null byte. The folder is new for each object, which keeps tests that run at once apart.
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

// Empties a folder depth first, because rmdir removes just empty ones. Failures are passed over:
// this runs from a destructor, where an exception would end the test program.
static void remove_tree(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st;
            // lstat looks at the entry itself, so a link to a folder is unlinked and not entered.
            // With stat the files behind the link, outside the scratch folder, would be deleted.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(child);
            else
                unlink(child.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

ScratchDir::~ScratchDir() { remove_tree(path_); }

std::vector<std::string> ScratchDir::listing() const
{
    std::vector<std::string> names;
    // Held in a std::function so that the lambda can call itself by name. abs is the path to open,
    // rel the same place as seen from the scratch folder.
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& abs,
                                                                           const std::string& rel) {
        if (DIR* dir = opendir(abs.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                std::string child = abs + "/" + name;
                std::string child_rel = rel.empty() ? name : rel + "/" + name;
                struct stat st;
                if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    // A folder is marked by a slash at its end and listed itself, so an empty one
                    // shows too: folder a with file b gives "a/" and "a/b".
                    names.push_back(child_rel + "/");
                    walk(child, child_rel);
                } else {
                    names.push_back(child_rel);
                }
            }
            closedir(dir);
        }
    };
    walk(path_, "");
    // readdir promises no order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            struct stat st;
            // stat follows links: a link to a file is listed, one to a folder or to nothing is
            // not. The entries "." and ".." drop out as folders.
            if (stat((folder + "/" + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string& path, const ByteString& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers both steps, since writing to a stream that did not open fails as well.
    if (!f) throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, const std::string& bytes) { write_file(path, as_bytes(bytes)); }

ByteString read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A missing file throws, while an empty one gives an empty result, so the two cannot be mixed
    // up.
    if (!f) throw std::runtime_error("cannot read " + path);
    return ByteString(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    struct stat st;
    // lstat also finds a link whose target is gone and a socket entry, neither of which opening
    // the path would find.
    return lstat(path.c_str(), &st) == 0;
}

void make_dir(const std::string& path)
{
    // Makes one level: the parent must exist, and a folder that is already there is an error.
    if (mkdir(path.c_str(), 0777) != 0) throw std::runtime_error("mkdir failed: " + path);
}

void bind_socket(const std::string& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path as long as the field is refused too, since the zeroed structure must keep one null
    // byte behind it.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    // bind is what creates the entry, and closing the descriptor does not remove it. The result is
    // checked after the close, so a failure leaves no descriptor open.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    if (bound != 0) throw std::runtime_error("bind failed: " + path);
}

// PIXFORM_TEST_BINARY names another build of the program (a Windows .exe,
// say) and PIXFORM_TEST_RUNNER a program that starts it ("wine"), so the same
// end-to-end tests check that build. Both unset: the binary built here.
static RunResult run_command_capturing(const std::string& folder, const std::vector<std::string>& args,
                                       bool errors, uint64_t max_file_bytes = 0, bool one_core = false);

// The runner, if set, comes first and the binary becomes its first argument. Each variable is
// taken as a single argument and not split at blanks. The child changes folder before it starts
// the program, so a relative path with a slash is looked up from the test's folder.
static std::vector<std::string> pixform_argv(const std::vector<std::string>& args)
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    const char* binary = std::getenv("PIXFORM_TEST_BINARY");
    std::vector<std::string> argv;
    if (runner && *runner) argv.push_back(runner);
    argv.push_back(binary && *binary ? binary : PIXFORM_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

RunResult run_pixform(const std::string& folder, const std::vector<std::string>& args)
{
    return run_command(folder, pixform_argv(args));
}

RunResult run_pixform_with_size_limit(const std::string& folder, const std::vector<std::string>& args,
                                      uint64_t max_file_bytes, bool one_core)
{
    return run_command_capturing(folder, pixform_argv(args), false, max_file_bytes, one_core);
}

RunResult run_pixform_within(const std::string& folder, uint64_t bytes, const std::vector<std::string>& args,
                             bool one_core)
{
    // prlimit sets the limit and then becomes the program, so the limit also covers a runner. The
    // "--" ends prlimit's own options, and what follows is left alone.
    std::vector<std::string> argv = {"prlimit", "--as=" + std::to_string(bytes), "--"};
    for (const std::string& a : pixform_argv(args)) argv.push_back(a);
    return run_command_capturing(folder, argv, false, 0, one_core);
}

RunResult run_command(const std::string& folder, const std::vector<std::string>& args)
{
    return run_command_capturing(folder, args, false);
}

RunResult run_command_with_errors(const std::string& folder, const std::vector<std::string>& args)
{
    return run_command_capturing(folder, args, true);
}

// Standard error, when captured, goes to a file of its own that is read
// after the process ends, so neither pipe can fill while the other is read.
// A file-size limit of 0 is none.
static RunResult run_command_capturing(const std::string& folder, const std::vector<std::string>& args,
                                       bool errors, uint64_t max_file_bytes, bool one_core)
{
    std::string error_path;
    // -1 stands for standard error that is not captured; the child then keeps the test's own.
    int error_fd = -1;
    if (errors) {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/pixform-stderr-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        error_fd = mkstemp(buf.data());
        if (error_fd < 0) throw std::runtime_error("mkstemp failed");
        error_path = buf.data();
    }
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The copies stay open when the pipe's original ends are closed just below, and they
        // survive execvp.
        dup2(fds[1], STDOUT_FILENO);
        if (error_fd >= 0) dup2(error_fd, STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        // _exit leaves without running the test process's exit handlers or flushing its copied
        // buffers, which would print output twice. Status 126 means the setup failed and 127 that
        // the program could not be started.
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (max_file_bytes > 0) {
            // Soft and hard limit are the same, so an ordinary process cannot raise it again.
            // Writing at the limit raises SIGXFSZ; a program that neither handles nor ignores it
            // is killed, and the status is then -1.
            const struct rlimit limit = {rlim_t(max_file_bytes), rlim_t(max_file_bytes)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        cpu_set_t cores;
        if (one_core && sched_getaffinity(0, sizeof cores, &cores) == 0) {
            // Takes the first core the process may use instead of core 0, which may not be among
            // them: with cores 2 and 3 allowed, the program runs on 2.
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &cores)) ++first;
            CPU_ZERO(&cores);
            CPU_SET(first, &cores);
            if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(126);
        }
        std::vector<char*> argv;
        // execvp wants writable strings. The pointers are taken once the copies are complete, so
        // no later growth moves them.
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(copies[0].c_str(), argv.data());  // a name without a folder is looked up on PATH
        _exit(127);
    }
    // The parent must give up its write end, or the read loop would wait forever for an end of
    // output that its own descriptor holds back.
    close(fds[1]);
    RunResult result;
    char buf[65536];
    // Reads to the end before waiting for the process: a child with more output than the pipe
    // holds would block in its write and not exit.
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        result.out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (error_fd >= 0) {
        close(error_fd);
        // Opened anew by name because error_fd shares its file position with the child's copy,
        // which stands behind what was written.
        result.err = as_string(read_file(error_path));
        unlink(error_path.c_str());
    }
    return result;
}

}  // namespace pixform::test
