/*
 * Writes and lists small folder trees on the real file system. Writing goes through writeFileAt,
 * which makes the parent folders first and reports failures through Qt Test's macros. The two
 * listings walk the tree recursively and sort what they find, because a directory iterator
 * promises no order.
 */
#include "support/FileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace FileTree {

void writeFile(const QString &root, const QString &relativePath, const QByteArray &content)
{
    writeFileAt(root + QLatin1Char('/') + relativePath, content);
}

void writeFileAt(const QString &path, const QByteArray &content)
{
    // A failed check records the failure and returns from this function alone; the calling test
    // runs on.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives this marker, so it cannot pass for an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

QStringList entries(const QString &root)
{
    const QDir base(root);
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isDir() follows links, so a link to a folder needs the second test to go without the
        // slash.
        const bool isRealFolder = info.isDir() && !info.isSymLink();
        found.append(base.relativeFilePath(info.filePath()) + (isRealFolder ? QStringLiteral("/") : QString()));
    }
    found.sort();
    return found;
}

QStringList filesBelow(const QString &root)
{
    const QDir base(root);
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(base.relativeFilePath(it.next()));
    files.sort();
    return files;
}

QString pathPastTheOldWindowsLimit()
{
    QString path = QStringLiteral("packages/Starlingcraft/data/Plugins/Processors");
    // Each round adds 41 characters: 46 + 6 * 41 + 19 gives 311 for the relative path alone.
    for (const char letter : {'a', 'b', 'c', 'd', 'e', 'f'})
        path += QLatin1Char('/') + QString(40, QLatin1Char(letter));
    return path + QStringLiteral("/OutlineTracker.dll");
}

} // namespace FileTree
