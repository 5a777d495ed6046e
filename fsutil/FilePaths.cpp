#include "fsutil/FilePaths.h"

#include "fsutil/FilePathCase.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The length of the root at the start of an absolute, clean path: "/",
// "C:/", or on Windows the top of a network share ("//server/share/",
// "//server"), which a ".." cannot leave either. 0 when there is none.
int rootLength(const QString &path)
{
#ifdef Q_OS_WIN
    if (path.startsWith(QLatin1String("//"))) {
        const int serverEnd = path.indexOf(QLatin1Char('/'), 2);
        if (serverEnd < 0)
            return path.size();
        const int shareEnd = path.indexOf(QLatin1Char('/'), serverEnd + 1);
        return shareEnd < 0 ? path.size() : shareEnd + 1;
    }
#endif
    if (path.startsWith(QLatin1Char('/')))
        return 1;
    if (path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')
        && path.at(2) == QLatin1Char('/'))
        return 3;
    return 0;
}

// QDir::cleanPath keeps a ".." that climbs above the root ("/../tmp"),
// where the file system stays at the root. Left in, "/.." would pass for a
// folder below the root, and emptying it would empty the root.
QString withoutClimbAboveTheRoot(QString path)
{
    const int root = rootLength(path);
    if (root == 0)
        return path;
    const QLatin1String up("..");
    while (path.midRef(root) == up || path.midRef(root).startsWith(QLatin1String("../")))
        path.remove(root, path.size() - root == up.size() ? up.size() : up.size() + 1);
    // The top of a share is written without a slash at its end.
    if (path.size() == root && path.startsWith(QLatin1String("//")) && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString absoluteCleanPath(const QString &path, const QString &baseFolder)
{
    if (path.isEmpty())
        return QString();
    // QFileInfo rather than plain text: on Windows it also completes a path
    // that lacks only its drive ("/Qt") with the current drive.
    const QFileInfo info = baseFolder.isEmpty() ? QFileInfo(path) : QFileInfo(QDir(baseFolder), path);
    return withoutClimbAboveTheRoot(QDir::cleanPath(info.absoluteFilePath()));
}

bool isRoot(const QString &path)
{
    const QString clean = absoluteCleanPath(path);
    return !clean.isEmpty() && rootLength(clean) == clean.size();
}

bool holds(const QString &folder, const QString &path)
{
    const QString cleanFolder = absoluteCleanPath(folder);
    const QString cleanPath = absoluteCleanPath(path);
    if (cleanFolder.isEmpty() || cleanPath.isEmpty())
        return false;
    if (cleanPath.compare(cleanFolder, filePathCase) == 0)
        return true;
    const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    return cleanPath.startsWith(prefix, filePathCase);
}

bool isLink(const QFileInfo &entry)
{
    return entry.isSymLink() || entry.isJunction();
}
