#pragma once

// What both stand-in programs need to know of themselves: where their file
// is, how a tool's crash looks to the program that started it, and how
// copies running at once write to one file.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// Found through the search path, a program's argv[0] is only its bare name,
// so the system is asked where the program really is.
inline std::filesystem::path ownPath(const char *argv0)
{
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size())
        return std::filesystem::path(buffer.substr(0, length));
    return std::filesystem::absolute(argv0);
#else
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : self;
#endif
}

[[noreturn]] inline void crashLikeATool()
{
#ifdef _WIN32
    // What the starter of a Windows program sees of an access violation: the
    // exception's code as exit code. Ended that way directly, no crash
    // dialog or debugger (wine's prints pages) comes in between.
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
#endif
    std::abort();
}

// Appends the text to the file in one write that the system places at the
// end, so that copies running at once never write over each other's lines.
// The C library's append mode does not promise that on Windows: it seeks to
// the end and then writes, and another copy may write in between.
inline void appendWhole(const std::filesystem::path &file, const std::string &text)
{
#ifdef _WIN32
    // Append access without write access makes every write land at the end.
    const HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(handle);
#else
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    static_cast<void>(written);
    ::close(descriptor);
#endif
}
