#include "support/StandInTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Built beside the test programs; found from there rather than through a
// path fixed at build time, which a Windows program run under wine reads
// against whatever drive its current folder is on.
QString standInProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" STANDIN_TOOL_NAME);
}

// Windows starts "robocopy", "repogen" and "archivegen" as robocopy.exe,
// repogen.exe and archivegen.exe.
QString programFileName(const QString &toolName)
{
#ifdef Q_OS_WIN
    // Names such as windeployqt.exe carry the extension already and must not get it twice.
    if (!toolName.endsWith(QLatin1String(".exe")))
        return toolName + QStringLiteral(".exe");
#endif
    return toolName;
}

// A name not listed here falls through to qtifw-bin, so a new tool for another folder needs its
// own case.
QString folderFor(const QString &toolName)
{
    if (toolName == QLatin1String("windeployqt.exe"))
        return QStringLiteral("qt-bin");
    if (toolName == QLatin1String("robocopy") || toolName == QLatin1String("git"))
        return QStringLiteral("search-path");
    return QStringLiteral("qtifw-bin");
}

// git is left out, so a machine's own git stays the one found on PATH until installGit is called.
const QStringList toolNames{QStringLiteral("windeployqt.exe"), QStringLiteral("robocopy"),
                            QStringLiteral("repogen"), QStringLiteral("binarycreator.exe"),
                            QStringLiteral("archivegen")};

} // namespace

StandInTools::StandInTools(const QString &folder)
    : m_folder(folder)
    , m_previousPath(qgetenv("PATH"))
{
    for (const QString &name : toolNames)
        install(name);
    qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(searchPathFolder()) + QDir::listSeparator())
                        + m_previousPath);
}

void StandInTools::install(const QString &toolName)
{
    QDir().mkpath(QDir(m_folder).filePath(folderFor(toolName)));
    const QString path = toolPath(toolName);
    QFile::remove(path);
    // qFail records the failure but does not leave the function, so the constructor goes on to the
    // next tool.
    if (!QFile::copy(standInProgram(), path))
        QTest::qFail(qPrintable(QStringLiteral("cannot install stand-in %1").arg(path)), __FILE__, __LINE__);
}

void StandInTools::installGit()
{
    // PATH needs no change here, because git goes into the folder that already leads it.
    install(QStringLiteral("git"));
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
    return QDir(QDir(m_folder).filePath(folderFor(toolName))).filePath(programFileName(toolName));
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

// Takes away the program only; its .calls file stays, so earlier starts can still be read.
void StandInTools::remove(const QString &toolName)
{
    QFile::remove(toolPath(toolName));
}

// One line is one start, with tabs between the fields: /work, repogen-option and out give the
// working folder /work and two arguments. Without a file there were no recorded starts and the
// list is empty.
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
        // Empty fields are kept by split, so an empty argument still counts as one.
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const QString workingFolder = fields.takeFirst();
        calls.append({workingFolder, fields});
    }
    return calls;
}
