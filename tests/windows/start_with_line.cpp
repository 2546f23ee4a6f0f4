// Test helper for the Windows build under wine: starts a program with a
// command line given byte for byte (which a runner that splits arguments
// cannot do) and ends with its exit status. Built for the tests only.
// Usage: start_with_line <program's path> <command line as hex of its UTF-8>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

int hex_digit(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

int refuse(const char* what)
{
    std::fprintf(stderr, "start_with_line: %s (error %lu)\n", what, ::GetLastError());
    return 125;
}

}  // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) return refuse("usage: start_with_line PROGRAM HEX-OF-UTF-8-LINE");
    std::string utf8;
    for (const wchar_t* p = arguments[2]; p[0] != L'\0'; p += 2) {
        const int high = hex_digit(p[0]), low = p[1] == L'\0' ? -1 : hex_digit(p[1]);
        if (high < 0 || low < 0) return refuse("the command line is not hex");
        utf8 += char(high * 16 + low);
    }
    std::wstring line(utf8.size() + 1, L'\0');
    const int length = utf8.empty() ? 0
                                    : ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                                            int(utf8.size()), &line[0], int(line.size()));
    if (!utf8.empty() && length == 0) return refuse("the command line is not UTF-8");
    line.resize(size_t(length) + 1);  // CreateProcessW may write into the line; it stays NUL-terminated

    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(arguments[1], &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process))
        return refuse("cannot start the program");
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return int(status);
}
