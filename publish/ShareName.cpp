#include "publish/ShareName.h"

namespace {

bool isSeparator(wchar_t character)
{
    return character == L'/' || character == L'\\';
}

// The name from position start to the next separator.
std::wstring componentAt(const std::wstring &path, std::size_t start)
{
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end]))
        ++end;
    return path.substr(start, end - start);
}

} // namespace

std::wstring shareRootName(const std::wstring &pathOnShare)
{
    if (pathOnShare.size() < 2 || !isSeparator(pathOnShare[0]) || !isSeparator(pathOnShare[1]))
        return std::wstring();
    // A doubled separator after the first two is read as one, as the
    // system reads it.
    std::size_t serverStart = 2;
    while (serverStart < pathOnShare.size() && isSeparator(pathOnShare[serverStart]))
        ++serverStart;
    const std::wstring server = componentAt(pathOnShare, serverStart);
    // "\\?\" and "\\.\" are device paths, not servers.
    if (server.empty() || server == L"?" || server == L".")
        return std::wstring();
    std::size_t shareStart = serverStart + server.size();
    while (shareStart < pathOnShare.size() && isSeparator(pathOnShare[shareStart]))
        ++shareStart;
    const std::wstring share = componentAt(pathOnShare, shareStart);
    if (share.empty())
        return std::wstring();
    return L"\\\\" + server + L"\\" + share;
}
