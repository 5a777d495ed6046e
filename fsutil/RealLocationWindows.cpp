#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "fsutil/RealLocation.h"

#include <string>

namespace {

// Closes a file handle when the look-up is done with it.
class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (isOpen())
            CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// GetFinalPathNameByHandleW answers in the long form: "\\?\C:\..." for a
// drive, "\\?\UNC\server\share\..." for a share.
std::wstring withoutLongPathPrefix(const std::wstring &path)
{
    const std::wstring uncPrefix = L"\\\\?\\UNC\\";
    const std::wstring longPrefix = L"\\\\?\\";
    if (path.compare(0, uncPrefix.size(), uncPrefix) == 0)
        return L"\\\\" + path.substr(uncPrefix.size());
    if (path.compare(0, longPrefix.size(), longPrefix) == 0)
        return path.substr(longPrefix.size());
    return path;
}

} // namespace

// The system opens the path, following every reparse point (symbolic links,
// junctions, mounted folders) as any program opening it would, and says
// where the handle ended up. Backup semantics let a folder be opened; no
// access right is asked for, so a locked file is still found.
std::optional<std::filesystem::path> realLocationOf(const std::filesystem::path &existingPath)
{
    const Handle handle(CreateFileW(existingPath.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.isOpen())
        return std::nullopt;

    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle.get(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(withoutLongPathPrefix(buffer));
        }
        buffer.resize(length);
    }
}
