/*
 * Makes links for tests, choosing per platform between the file system's own links and Qt's.
 * Failure is reported through the return value, so the caller decides whether to skip.
 */
#include "support/Links.h"

#include "support/FolderSymlink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool linkFolder(const QString &target, const QString &linkPath)
{
#ifdef Q_OS_WIN
    if (!createFolderSymlink(QDir::toNativeSeparators(target).toStdWString(),
                             QDir::toNativeSeparators(linkPath).toStdWString()))
        return false;
    // Wine accepts the call but makes an entry that leads nowhere.
    const QStringList expected = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The link counts when listing through it shows the target's own names; both listings use Qt's
    // default sorting, so they compare directly.
    if (QFileInfo(linkPath).isDir() && QDir(linkPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == expected)
        return true;
    // The leftover may be a file or a folder entry, and each call removes one kind.
    QFile::remove(linkPath);
    QDir().rmdir(linkPath);
    return false;
#else
    return QFile::link(target, linkPath);
#endif
}

QString qtLink(const QString &target, const QString &linkPathWithoutSuffix)
{
#ifdef Q_OS_WIN
    const QString linkPath = linkPathWithoutSuffix + QStringLiteral(".lnk");
#else
    const QString &linkPath = linkPathWithoutSuffix;
#endif
    return QFile::link(target, linkPath) ? linkPath : QString();
}

bool makeShortcut(const QString &target, const QString &path)
{
#ifdef Q_OS_WIN
    return QFile::link(target, path);
#else
    // The target plays no part here; the content merely has to be non-empty for success.
    Q_UNUSED(target)
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not a link here") > 0;
#endif
}
