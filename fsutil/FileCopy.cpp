/*
 * Copies a single regular file without replacing an existing target, and reports failures through
 * the return value.
 */
#include "fsutil/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path toFileSystemPath(const QString &path)
{
#ifdef _WIN32
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

bool copyFileNoReplace(const QString &sourcePath, const QString &targetPath)
{
    std::error_code error;
    const std::filesystem::path source = toFileSystemPath(sourcePath);
    // Also false for a missing source or a folder.
    if (!std::filesystem::is_regular_file(source, error))
        return false;
    // With no options set, an existing target is an error; the error argument turns that into
    // false instead of an exception.
    return std::filesystem::copy_file(source, toFileSystemPath(targetPath),
                                      std::filesystem::copy_options::none, error);
}
