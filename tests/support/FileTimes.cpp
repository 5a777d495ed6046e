/*
 * Moves modification times through the system's own call and captures each file's content and
 * time, keyed by its path below the root.
 */
#include "support/FileTimes.h"

#include "support/FileTimeShift.h"
#include "support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

void shiftLastModified(const QString &path, int seconds)
{
#ifdef Q_OS_WIN
    const bool shifted = shiftLastWriteTime(QDir::toNativeSeparators(path).toStdWString(), seconds);
#else
    const bool shifted = shiftLastWriteTime(QFile::encodeName(path).toStdString(), seconds);
#endif
    // This marks the running test as failed but returns, so ageFilesBelow still goes on to the
    // next file.
    if (!shifted)
        QTest::qFail(qPrintable(QStringLiteral("cannot shift the time of %1").arg(path)), __FILE__, __LINE__);
}

FileStates fileStatesBelow(const QString &root)
{
    FileStates states;
    for (const QString &file : FileTree::filesBelow(root)) {
        const QString path = root + QLatin1Char('/') + file;
        states.insert(file, {FileTree::readFile(path), QFileInfo(path).lastModified()});
    }
    return states;
}

void ageFilesBelow(const QString &root)
{
    // Each file goes back an hour from its own time, so the differences between files stay.
    for (const QString &file : FileTree::filesBelow(root))
        shiftLastModified(root + QLatin1Char('/') + file, -3600);
}
