#include <windows.h>

#include "fsutil/LongPath.h"

std::filesystem::path longPathForm(const std::filesystem::path &path)
{
    const std::wstring typed = path.wstring();
    if (typed.empty())
        return path;
    // The prefix turns off the system's own cleaning of the path ("..",
    // ".", forward slashes, a relative start), so that is done first, by
    // the same call the system would use. It takes paths of any length.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(typed.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return std::filesystem::path(withLongPathPrefix(typed));
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    return std::filesystem::path(withLongPathPrefix(full));
}
