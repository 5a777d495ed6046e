#include <windows.h>

#include "fsutil/RealLocation.h"

#include "fsutil/LongPath.h"

#include <cstring>
#include <cwchar>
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

// Opens a file or folder for nothing but questions about it: backup
// semantics let a folder be opened, and no access right is asked for, so a
// locked file is still found. Reparse points are followed, as any program
// opening the path would.
HANDLE openForQuestions(const std::filesystem::path &path)
{
    return CreateFileW(longPathForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool startsWith(const std::wstring &text, const wchar_t *prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// "\\.\" and "\\?\" name devices or skip the system's own cleaning of
// the path ("\\?\C:\x." is a folder whose name ends in a dot); "\??\"
// is the object manager's.
bool isDevicePath(const std::wstring &path)
{
    return startsWith(path, L"\\\\.\\") || startsWith(path, L"\\\\?\\") || startsWith(path, L"\\??\\");
}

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

// FAT and exFAT have no file ids: the system makes one up from where the
// entry lies in its folder, and it changes when the folder is rewritten.
bool hasLastingFileIds(HANDLE handle)
{
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                       MAX_PATH + 1))
        return true;
    const std::wstring name(fileSystem);
    return name != L"FAT" && name != L"FAT32" && name != L"exFAT";
}

} // namespace

// The system opens the path, following every reparse point (symbolic links,
// junctions, mounted folders), and says where the handle ended up.
std::optional<std::filesystem::path> realLocationOf(const std::filesystem::path &existingPath)
{
    const Handle handle(openForQuestions(existingPath));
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

std::optional<std::filesystem::path> systemFullPathOf(const std::filesystem::path &typedPath)
{
    std::wstring typed = typedPath.wstring();
    for (wchar_t &character : typed) {
        if (character == L'/')
            character = L'\\';
    }
    if (typed.empty() || isDevicePath(typed))
        return std::nullopt;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(typed.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return std::nullopt;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // "CON", "NUL" or "COM1" anywhere come back as the device itself.
    if (isDevicePath(full))
        return std::nullopt;
    return std::filesystem::path(full);
}

std::optional<FileIdentity> fileIdentityOf(const std::filesystem::path &existingPath)
{
    const Handle handle(openForQuestions(existingPath));
    if (!handle.isOpen())
        return std::nullopt;
    if (!hasLastingFileIds(handle.get()))
        return std::nullopt;
    // The 128-bit id where the system has it (Windows 8 and later): ReFS,
    // a Dev Drive among others, gives 64-bit indexes that are not unique.
    FILE_ID_INFO idInformation{};
    if (GetFileInformationByHandleEx(handle.get(), FileIdInfo, &idInformation, sizeof idInformation)) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        static_assert(sizeof idInformation.FileId.Identifier == sizeof low + sizeof high, "a 128-bit id");
        std::memcpy(&low, idInformation.FileId.Identifier, sizeof low);
        std::memcpy(&high, idInformation.FileId.Identifier + sizeof low, sizeof high);
        if (low == 0 && high == 0)
            return std::nullopt;
        return FileIdentity{idInformation.VolumeSerialNumber, low, high};
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle.get(), &information))
        return std::nullopt;
    const std::uint64_t index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    if (index == 0)
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, index, 0};
}
