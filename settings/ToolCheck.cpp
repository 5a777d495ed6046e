/*
 * Checks that the two required tools exist in their folders and logs what to set for each one that
 * does not.
 */
#include "settings/ToolCheck.h"

#include "settings/ToolPaths.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool toolFound(const QString &folderText, const QString &fileName, const QString &missingLine, LogSink &log)
{
    // The log shows this resolved path, so a relative or empty folder text appears there as the
    // place it really led to.
    const QString path = toolPathInFolder(folderText, fileName);
    if (QFileInfo::exists(path))
        return true;
    log.appendLine(missingLine);
    // Native separators: the operator compares it with what was written in
    // settings.ini or typed, in Windows' own form there.
    log.appendLine(QStringLiteral("检查的路径：%1").arg(QDir::toNativeSeparators(path)));
    return false;
}

} // namespace

ToolCheck checkToolLocations(const QString &qtBinFolder, const QString &qtifwBinFolder, LogSink &log)
{
    ToolCheck check;
    // Each lookup is a statement of its own, so a missing first tool does not keep the second from
    // being checked and reported.
    check.deploymentToolFound = toolFound(qtBinFolder, QStringLiteral("windeployqt.exe"),
                                          QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录"), log);
    check.installerToolFound = toolFound(qtifwBinFolder, QStringLiteral("binarycreator.exe"),
                                         QStringLiteral("QtIFW binarycreator.exe 不存在，请设置QtIFW bin目录"), log);
    return check;
}
