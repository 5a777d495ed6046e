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

bool copyFileNoReplace(const QString &sourcePath, const QString &targetPath)
{
    // copy_file itself refuses a source that is not a regular file and a
    // target that exists, so no look-up beforehand is needed.
    std::error_code error;
    return std::filesystem::copy_file(toFileSystemPath(sourcePath), toFileSystemPath(targetPath),
                                      std::filesystem::copy_options::none, error);
}
