#include "fsutil/FileCopy.h"

#include "fsutil/WindowsFileCopy.h"

#include <QDir>
#include <QString>

FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath,
                                 const std::function<bool()> &stopRequested)
{
    switch (copyFileWithoutReplacing(QDir::toNativeSeparators(sourcePath).toStdWString(),
                                     QDir::toNativeSeparators(targetPath).toStdWString(), stopRequested)) {
    case WindowsCopyEnd::Copied:
        return FileCopyResult::Copied;
    case WindowsCopyEnd::TargetExists:
        return FileCopyResult::TargetExists;
    case WindowsCopyEnd::Stopped:
        return FileCopyResult::Stopped;
    case WindowsCopyEnd::Failed:
        break;
    }
    return FileCopyResult::Failed;
}
