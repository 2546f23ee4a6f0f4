// The floor of each pixform job: only the system work that the job cannot
// avoid, for bench/e2e to compare pixform with. It decodes and encodes
// nothing; the bytes it writes are prepared in memory before the first file.
// Linked statically, like the shipped program.
//   pixform_floor X <manifest> [<slp>]         create and write each listed file
//                                              (after reading <slp> in pieces)
//   pixform_floor B <manifest> <out> <size>    read each listed file, write <out>
//   pixform_floor L <file> <read> <print>      read <read> bytes, print <print> bytes
// A manifest holds one "<size> <name>" line per file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    size_t size;
    std::string name;
};

std::vector<Entry> read_manifest(const char* path)
{
    std::vector<Entry> entries;
    FILE* f = std::fopen(path, "r");
    if (!f) std::exit(2);
    unsigned long long size = 0;
    char name[4096];
    while (std::fscanf(f, "%llu %4095s", &size, name) == 2) entries.push_back(Entry{size_t(size), name});
    std::fclose(f);
    return entries;
}

void write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) std::exit(3);
        data += n;
        size -= size_t(n);
    }
}

void create_and_write(const std::string& name, const char* data, size_t size)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) std::exit(4);
    write_all(fd, data, size);
    ::close(fd);
}

// Reads the file whole into `buffer`, which grows as needed.
void read_whole(const std::string& name, std::vector<char>& buffer, size_t limit)
{
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::exit(5);
    struct stat st;
    if (::fstat(fd, &st) != 0) std::exit(5);
    size_t size = size_t(st.st_size) < limit ? size_t(st.st_size) : limit;
    if (buffer.size() < size) buffer.resize(size);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer.data() + got, size - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
}

size_t largest(const std::vector<Entry>& entries)
{
    size_t most = 0;
    for (const Entry& e : entries) most = e.size > most ? e.size : most;
    return most;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 1;
    const std::string job = argv[1];
    if (job == "X" && (argc == 3 || argc == 4)) {
        if (argc == 4) {  // the input, read once in pieces of 256 KiB into one buffer
            std::vector<char> piece(size_t(1) << 18);
            int fd = ::open(argv[3], O_RDONLY | O_CLOEXEC);
            if (fd < 0) std::exit(5);
            while (::read(fd, piece.data(), piece.size()) > 0) {
            }
            ::close(fd);
        }
        const std::vector<Entry> entries = read_manifest(argv[2]);
        std::vector<char> bytes(largest(entries), 'x');
        for (const Entry& e : entries) create_and_write(e.name, bytes.data(), e.size);
        return 0;
    }
    if (job == "B" && argc == 5) {
        const std::vector<Entry> entries = read_manifest(argv[2]);
        std::vector<char> buffer;
        for (const Entry& e : entries) read_whole(e.name, buffer, size_t(-1));
        std::vector<char> out(std::strtoull(argv[4], nullptr, 10), 'x');
        create_and_write(argv[3], out.data(), out.size());
        return 0;
    }
    if (job == "L" && argc == 5) {
        std::vector<char> buffer;
        read_whole(argv[2], buffer, std::strtoull(argv[3], nullptr, 10));
        std::vector<char> out(std::strtoull(argv[4], nullptr, 10), ' ');
        write_all(STDOUT_FILENO, out.data(), out.size());
        return 0;
    }
    return 1;
}
