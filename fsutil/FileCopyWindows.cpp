#include "fsutil/FileCopy.h"

#include "fsutil/WindowsFileCopy.h"

#include <QDir>
#include <QString>

FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath,
                                 const std::function<bool()> &stopRequested,
                                 const std::function<void(qint64)> &bytesWritten)
{
    std::function<void(unsigned long long)> piecesWritten;
    if (bytesWritten)
        piecesWritten = [&bytesWritten](unsigned long long bytes) { bytesWritten(static_cast<qint64>(bytes)); };
    switch (copyFileWithoutReplacing(QDir::toNativeSeparators(sourcePath).toStdWString(),
                                     QDir::toNativeSeparators(targetPath).toStdWString(), stopRequested,
                                     piecesWritten)) {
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
