#include "fsutil/WindowsFileCopy.h"

#include "fsutil/LongPath.h"

#include <windows.h>

#include <vector>

namespace {

// Read and written in blocks of this size; the stop is asked after every
// few of them (a piece), so that a stop during a file of gigabytes is seen
// within a fraction of a second.
constexpr DWORD blockSize = 1024 * 1024;
constexpr unsigned long long pieceSize = 8ull * 1024 * 1024;

// The marks a copy keeps, as the system's own copy does: read-only,
// hidden, system and archive.
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (isOpen())
            ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

bool writeAll(HANDLE target, const char *data, DWORD size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(target, data, size, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

WindowsCopyEnd copyFileWithoutReplacing(const std::wstring &sourcePath, const std::wstring &targetPath,
                                        const std::function<bool()> &stopRequested, unsigned long &systemError,
                                        const std::function<void(unsigned long long)> &piecesWritten)
{
    const std::wstring source = longPathForm(sourcePath).wstring();
    const std::wstring target = longPathForm(targetPath).wstring();
    const auto failed = [&systemError](WindowsCopyEnd end, DWORD error) {
        systemError = error;
        return end;
    };
    const DWORD attributes = ::GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed(WindowsCopyEnd::Failed, ::GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failed(WindowsCopyEnd::Failed, ERROR_ACCESS_DENIED);
    Handle in(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.isOpen())
        return failed(WindowsCopyEnd::Failed, ::GetLastError());
    Handle out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.isOpen()) {
        const DWORD error = ::GetLastError();
        return failed(error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? WindowsCopyEnd::TargetExists
                                                                                   : WindowsCopyEnd::Failed,
                      error);
    }

    // From here on the target is this copy's own: whatever ends it early
    // removes it, so that a half file is never taken for a whole one. The
    // error is taken before the removal can overwrite it.
    const auto abandon = [&](WindowsCopyEnd end) {
        if (end == WindowsCopyEnd::Failed)
            systemError = ::GetLastError();
        out.close();
        ::DeleteFileW(target.c_str());
        return end;
    };
    std::vector<char> buffer(blockSize);
    unsigned long long sinceAsked = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer.data(), blockSize, &got, nullptr))
            return abandon(WindowsCopyEnd::Failed);
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), got))
            return abandon(WindowsCopyEnd::Failed);
        sinceAsked += got;
        if (sinceAsked >= pieceSize) {
            if (piecesWritten)
                piecesWritten(sinceAsked);
            sinceAsked = 0;
            if (stopRequested && stopRequested())
                return abandon(WindowsCopyEnd::Stopped);
        }
    }
    if (piecesWritten && sinceAsked > 0)
        piecesWritten(sinceAsked);
    out.close();
    ::SetFileAttributesW(target.c_str(), attributes & keptAttributes);
    return WindowsCopyEnd::Copied;
}
