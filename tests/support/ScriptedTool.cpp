/*
 * Puts a copy of the scripted tool program into a folder under a chosen name, with its script in a
 * file beside it.
 */
#include "support/ScriptedTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QString installScriptedTool(const QString &folder, const QString &name, const QByteArray &script)
{
    QString fileName = name;
#ifdef Q_OS_WIN
    if (!fileName.endsWith(QLatin1String(".exe")))
        fileName += QStringLiteral(".exe");
#endif
    const QString path = QDir(folder).filePath(fileName);
    // QFile::copy does not overwrite, so an earlier install has to go first.
    QFile::remove(path);
    // Built beside the test programs.
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/" SCRIPTED_TOOL_NAME), path))
        return QString();
    // The suffix follows the full file name, as in tool.exe.script.
    QFile scriptFile(path + QStringLiteral(".script"));
    if (!scriptFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    scriptFile.write(script);
    return path;
}
