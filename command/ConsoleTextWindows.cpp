#include <windows.h>

#include "command/ConsoleText.h"

#include <atomic>
#include <string>

namespace {

std::atomic_bool outputClosed[2] = {false, false};

std::wstring fromUtf8(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// A pipe whose reader has gone fails the write with ERROR_NO_DATA (or
// ERROR_BROKEN_PIPE); like any other failed write, it means the next line
// would fail as well.
bool writeBytes(HANDLE handle, const std::string &bytes)
{
    DWORD written = 0;
    for (std::size_t done = 0; done < bytes.size(); done += written) {
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)
            || written == 0)
            return false;
    }
    return true;
}

// A console window, as opposed to a pipe or a file the output is sent to.
bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

} // namespace

void writeConsoleLine(const std::string &utf8, bool toStandardError)
{
    std::atomic_bool &closed = outputClosed[toStandardError ? 1 : 0];
    if (closed)
        return;
    const HANDLE handle = GetStdHandle(toStandardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    if (isConsole(handle)) {
        // A console shows UTF-16 as it is; bytes it would read in its code page.
        const std::wstring line = fromUtf8(utf8) + L"\r\n";
        DWORD written = 0;
        if (!WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
            closed = true;
        return;
    }
    if (!writeBytes(handle, utf8 + "\r\n"))
        closed = true;
}

bool standardErrorIsTerminal()
{
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen))
        return 0;
    return screen.srWindow.Right - screen.srWindow.Left + 1;
}

void showStatusLine(const std::string &utf8)
{
    std::atomic_bool &closed = outputClosed[1];
    if (closed)
        return;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(handle, &screen))
        return;
    // The console's own calls rather than escape sequences, which a console
    // without virtual terminal processing would print as they are: the row
    // is blanked and the cursor put back to its start.
    const COORD rowStart = {0, screen.dwCursorPosition.Y};
    DWORD blanked = 0;
    FillConsoleOutputCharacterW(handle, L' ', static_cast<DWORD>(screen.dwSize.X), rowStart, &blanked);
    SetConsoleCursorPosition(handle, rowStart);
    if (utf8.empty())
        return;
    const std::wstring text = fromUtf8(utf8);
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        closed = true;
}

void keepRunningWhenOutputCloses()
{
    // Nothing to do: Windows has no signal for a closed pipe, the write
    // fails and writeConsoleLine stops writing to it.
}
