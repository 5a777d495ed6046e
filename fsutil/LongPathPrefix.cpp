/*
 * Turns a full Windows path into the prefixed form that the system takes literally. The predicates
 * sort the path by its opening characters, and withLongPathPrefix picks the prefix from the first
 * that matches; a path that fits none comes back unchanged.
 */
#include "fsutil/LongPath.h"

#include <cwctype>

namespace {

bool isSeparator(wchar_t character)
{
    return character == L'/' || character == L'\\';
}

bool hasDevicePrefix(const std::wstring &path)
{
    return path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1])
        && (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]);
}

bool hasObjectManagerPrefix(const std::wstring &path)
{
    return path.compare(0, 4, L"\\??\\") == 0;
}

bool isDriveAbsolute(const std::wstring &path)
{
    return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && isSeparator(path[2]);
}

bool isShare(const std::wstring &path)
{
    return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
}

// One backslash for every run of separators: the prefixed form is taken
// literally, so "a//b" would name an empty folder between a and b.
std::wstring withBackslashes(const std::wstring &path, std::size_t from)
{
    std::wstring result;
    result.reserve(path.size() - from);
    for (std::size_t i = from; i < path.size(); ++i) {
        if (!isSeparator(path[i]))
            result += path[i];
        else if (result.empty() || result.back() != L'\\')
            result += L'\\';
    }
    return result;
}

} // namespace

std::wstring withLongPathPrefix(const std::wstring &fullPath)
{
    // This test has to come before isShare, which would also accept "\\.\x" because its third
    // character is not a separator.
    if (hasDevicePrefix(fullPath) || hasObjectManagerPrefix(fullPath))
        return fullPath;
    if (isDriveAbsolute(fullPath))
        return L"\\\\?\\" + withBackslashes(fullPath, 0);
    // Copying from index 2 drops the two leading separators, which the UNC prefix replaces:
    // "//server/share/a" becomes "\\?\UNC\server\share\a".
    if (isShare(fullPath))
        return L"\\\\?\\UNC\\" + withBackslashes(fullPath, 2);
    return fullPath;
}
