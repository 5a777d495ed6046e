#include "fsutil/WindowsFileCopy.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

DWORD CALLBACK reportPiece(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                           HANDLE, LPVOID context)
{
    const auto &stopRequested = *static_cast<const std::function<bool()> *>(context);
    return stopRequested && stopRequested() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

} // namespace

WindowsCopyEnd copyFileWithoutReplacing(const std::wstring &source, const std::wstring &target,
                                        const std::function<bool()> &stopRequested)
{
    // A directory is no file to copy; CopyFileEx would refuse it with a
    // reason that reads like a permission problem.
    const DWORD attributes = ::GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return WindowsCopyEnd::Failed;
    // Asked first, so that a failure below can only have left a target of
    // this copy's own making.
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        return WindowsCopyEnd::TargetExists;
    BOOL cancel = FALSE;
    auto ask = stopRequested;
    if (::CopyFileExW(source.c_str(), target.c_str(), reportPiece, &ask, &cancel, COPY_FILE_FAIL_IF_EXISTS))
        return WindowsCopyEnd::Copied;
    switch (::GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return WindowsCopyEnd::TargetExists;
    case ERROR_REQUEST_ABORTED:
        // CopyFileEx removes what it had written.
        return WindowsCopyEnd::Stopped;
    default:
        // A copy that failed halfway (a full disk) may leave the part it
        // wrote; the caller must not find it as a file of the build.
        ::DeleteFileW(target.c_str());
        return WindowsCopyEnd::Failed;
    }
}
