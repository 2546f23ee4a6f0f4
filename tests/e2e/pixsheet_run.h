// Running the built pixsheet in a test folder, and reading the sheets it
// wrote back through Pillow, an independent PNG decoder. PIXSHEET_TEST_BINARY
// names another build (pixsheet.exe) and PIXFORM_TEST_RUNNER a program that
// starts it (wine), as for pixform.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/pixfix_run.h"
#include "support/test_support.h"

namespace pixform::test {

const std::string PILLOW_PYTHON = "/usr/bin/python3";  // Debian's, the one that sees python3-pil

// Standard output and standard error apart, and the exit status.
inline RunResult run_pixsheet(const std::string& folder, const std::vector<std::string>& args)
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    const char* binary = std::getenv("PIXSHEET_TEST_BINARY");
    std::vector<std::string> argv;
    if (under_runner()) argv.push_back(runner);
    argv.push_back(binary && *binary ? binary : PIXSHEET_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command_with_errors(folder, argv);
}

inline bool pillow_present()
{
    ScratchDir probe;
    return run_command(probe.path(), {PILLOW_PYTHON, "-c", "import PIL"}).status == 0;
}

// What Pillow reads from a PNG file: "size W H", "mode M", then a "row" line
// of RRGGBBAA pixels per row, top row first.
inline std::string decoded_png(const std::string& folder, const std::string& name)
{
    const std::string script = std::string(PIXFORM_SOURCE_DIR) + "/tests/e2e/interop/describe_png.py";
    const RunResult r = run_command(folder, {PILLOW_PYTHON, script, name});
    if (r.status != 0) return "Pillow could not read " + name + "\n";
    return r.out.substr(r.out.find('\n') + 1);  // without the line that names the file
}

// The same text for a picture drawn as rows of letters, each letter a
// pixel of the legend's RRGGBBAA (blanks in a row are ignored).
inline std::string picture_text(const std::vector<std::string>& rows,
                                const std::map<char, std::string>& legend)
{
    size_t width = 0;
    std::string body;
    for (const std::string& row : rows) {
        std::string line = "row";
        size_t n = 0;
        for (char c : row) {
            if (c == ' ') continue;
            const auto found = legend.find(c);
            line += " " + (found == legend.end() ? std::string("?") + c : found->second);
            ++n;
        }
        width = n;
        body += line + "\n";
    }
    return "size " + std::to_string(width) + " " + std::to_string(rows.size()) + "\nmode RGBA\n" + body;
}

}  // namespace pixform::test
