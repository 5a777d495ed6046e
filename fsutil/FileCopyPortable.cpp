#include "fsutil/FileCopy.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path toFileSystemPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

} // namespace

FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath)
{
    // copy_file itself refuses a source that is not a regular file and a
    // target that exists, and looks at the source first, so no look-up
    // beforehand is needed to tell the two apart.
    std::error_code error;
    if (std::filesystem::copy_file(toFileSystemPath(sourcePath), toFileSystemPath(targetPath),
                                   std::filesystem::copy_options::none, error))
        return FileCopyResult::Copied;
    return error == std::errc::file_exists ? FileCopyResult::TargetExists : FileCopyResult::Failed;
}
