/*
 * Hands the copy to copyFileWithoutReplacing with native-separator wide paths, then translates its
 * end into a FileCopyResult and, for a failure or an existing target, its system error into text.
 */
#include "fsutil/FileCopy.h"

#include "fsutil/WindowsFileCopy.h"
#include "tools/SystemErrorText.h"

#include <QDir>
#include <QString>

FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath,
                                 const std::function<bool()> &stopRequested, QString *failureReason,
                                 const std::function<void(qint64)> &bytesWritten)
{
    unsigned long systemError = 0;
    std::function<void(unsigned long long)> piecesWritten;
    // Without a listener piecesWritten stays empty; a lambda around an empty bytesWritten would
    // look callable and throw std::bad_function_call once called.
    if (bytesWritten)
        piecesWritten = [&bytesWritten](unsigned long long bytes) { bytesWritten(static_cast<qint64>(bytes)); };
    const WindowsCopyEnd end = copyFileWithoutReplacing(QDir::toNativeSeparators(sourcePath).toStdWString(),
                                                        QDir::toNativeSeparators(targetPath).toStdWString(),
                                                        stopRequested, systemError, piecesWritten);
    switch (end) {
    case WindowsCopyEnd::Copied:
        return FileCopyResult::Copied;
    case WindowsCopyEnd::Stopped:
        return FileCopyResult::Stopped;
    case WindowsCopyEnd::TargetExists:
    case WindowsCopyEnd::Failed:
        break;
    }
    // Only TargetExists and Failed get here, so a copied or stopped file leaves failureReason as
    // the caller set it.
    if (failureReason)
        *failureReason = QString::fromUtf8(systemErrorText(systemError).c_str());
    return end == WindowsCopyEnd::TargetExists ? FileCopyResult::TargetExists : FileCopyResult::Failed;
}
