#include "settings/ToolCheck.h"

#include "settings/ToolPaths.h"
#include "tools/LogSink.h"

#include <QFileInfo>

ToolCheck checkToolLocations(const QString &qtBinFolder, const QString &qtifwBinFolder, LogSink &log)
{
    ToolCheck check;
    check.deploymentToolFound = QFileInfo::exists(toolPathInFolder(qtBinFolder, QStringLiteral("windeployqt.exe")));
    if (!check.deploymentToolFound)
        log.appendLine(QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录"));
    check.installerToolFound = QFileInfo::exists(toolPathInFolder(qtifwBinFolder, QStringLiteral("binarycreator.exe")));
    if (!check.installerToolFound)
        log.appendLine(QStringLiteral("QtIFW binarycreator.exe 不存在，请设置QtIFW bin目录"));
    return check;
}
