#include "support/StandInTools.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QString folderFor(const QString &toolName)
{
    if (toolName == QLatin1String("windeployqt.exe"))
        return QStringLiteral("qt-bin");
    if (toolName == QLatin1String("robocopy"))
        return QStringLiteral("search-path");
    return QStringLiteral("qtifw-bin");
}

const QStringList toolNames{QStringLiteral("windeployqt.exe"), QStringLiteral("robocopy"),
                            QStringLiteral("repogen"), QStringLiteral("binarycreator.exe")};

} // namespace

StandInTools::StandInTools(const QString &folder)
    : m_folder(folder)
    , m_previousPath(qgetenv("PATH"))
{
    for (const QString &name : toolNames) {
        QDir().mkpath(QDir(m_folder).filePath(folderFor(name)));
        const QString path = toolPath(name);
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(STANDIN_TOOL_PATH), path))
            QTest::qFail(qPrintable(QStringLiteral("cannot install stand-in %1").arg(path)), __FILE__, __LINE__);
    }
    qputenv("PATH", QFile::encodeName(searchPathFolder()) + ':' + m_previousPath);
}

StandInTools::~StandInTools()
{
    qputenv("PATH", m_previousPath);
}

QString StandInTools::qtBinFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("qt-bin"));
}

QString StandInTools::qtifwBinFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("qtifw-bin"));
}

QString StandInTools::searchPathFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("search-path"));
}

QString StandInTools::toolPath(const QString &toolName) const
{
    return QDir(QDir(m_folder).filePath(folderFor(toolName))).filePath(toolName);
}

void StandInTools::setMode(const QString &toolName, const QString &mode)
{
    const QString modePath = toolPath(toolName) + QStringLiteral(".mode");
    if (mode.isEmpty()) {
        QFile::remove(modePath);
        return;
    }
    QFile file(modePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mode.toUtf8() + '\n');
}

void StandInTools::remove(const QString &toolName)
{
    QFile::remove(toolPath(toolName));
}

QVector<StandInCall> StandInTools::calls(const QString &toolName) const
{
    QVector<StandInCall> calls;
    QFile file(toolPath(toolName) + QStringLiteral(".calls"));
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const QString workingFolder = fields.takeFirst();
        calls.append({workingFolder, fields});
    }
    return calls;
}
