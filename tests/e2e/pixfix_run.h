// Running the built pixfix in a test folder (the bitmaps it must write are
// the support's frame_bitmap). PIXFIX_TEST_BINARY names another build (pixfix.exe)
// and PIXFORM_TEST_RUNNER a program that starts it (wine), as for pixform.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pixform::test {

inline bool under_runner()
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    return runner != nullptr && *runner != '\0';
}

// Standard output and standard error apart, and the exit status.
inline RunResult run_pixfix(const std::string& folder, const std::vector<std::string>& args)
{
    const char* runner = std::getenv("PIXFORM_TEST_RUNNER");
    const char* binary = std::getenv("PIXFIX_TEST_BINARY");
    std::vector<std::string> argv;
    if (under_runner()) argv.push_back(runner);
    argv.push_back(binary && *binary ? binary : PIXFIX_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command_with_errors(folder, argv);
}

// The same with the address space held to `bytes` by prlimit (POSIX only).
inline RunResult run_pixfix_within(const std::string& folder, uint64_t bytes,
                                   const std::vector<std::string>& args)
{
    const char* binary = std::getenv("PIXFIX_TEST_BINARY");
    std::vector<std::string> argv = {"prlimit", "--as=" + std::to_string(bytes), "--",
                                     binary && *binary ? binary : PIXFIX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command_with_errors(folder, argv);
}

}  // namespace pixform::test
