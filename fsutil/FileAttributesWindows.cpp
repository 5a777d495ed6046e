#include <windows.h>

#include "fsutil/FileAttributes.h"
#include "fsutil/LongPath.h"

bool clearReadOnlyMark(const std::filesystem::path &path)
{
    const std::wstring name = longPathForm(path).wstring();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return true;
    // The other marks that can be set stay; with none left the system
    // wants "normal" rather than nothing.
    constexpr DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    const DWORD kept = attributes & settable;
    return SetFileAttributesW(name.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL) != 0;
}
