#include "fsutil/FilePaths.h"

#include "fsutil/FilePathCase.h"
#include "fsutil/LongPath.h"
#include "fsutil/RealLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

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

QString folderOfRelative(const QString &relativePath)
{
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relativePath.left(slash);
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

std::filesystem::path toFileSystemPath(const QString &path)
{
    return std::filesystem::u8path(path.toUtf8().toStdString());
}

namespace {

QString fromFileSystemPath(const std::filesystem::path &path)
{
    return QDir::fromNativeSeparators(QString::fromUtf8(path.u8string().c_str()));
}

bool existsOnDisk(const QString &path)
{
    std::error_code error;
    return std::filesystem::exists(longPathForm(toFileSystemPath(path)), error);
}

QString joinedName(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

struct RootAndNames
{
    QString root;       // "/", "C:/" or "//server/share"
    QStringList names;  // below the root, "." and ".." kept as typed
};

RootAndNames splitAtRoot(const QString &absolute)
{
    QStringList names = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (absolute.startsWith(QLatin1String("//"))) {
        // The server and the share name together are a share's root.
        const int rootNames = qMin(2, names.size());
        return {QStringLiteral("//") + names.mid(0, rootNames).join(QLatin1Char('/')), names.mid(rootNames)};
    }
    const bool hasDrive = !names.isEmpty() && names.first().size() == 2 && names.first().at(1) == QLatin1Char(':');
    if (hasDrive) {
        const QString drive = names.takeFirst();
        return {drive + QLatin1Char('/'), names};
    }
    return {QStringLiteral("/"), names};
}

} // namespace

QString systemAbsolutePath(const QString &typedPath)
{
    if (typedPath.isEmpty())
        return QString();
    const auto full = systemFullPathOf(toFileSystemPath(typedPath));
    return full ? fromFileSystemPath(*full) : QString();
}

QString resolvedPath(const QString &path, const QString &baseFolder)
{
    const QString typed = QDir::fromNativeSeparators(path);
    const QString base = baseFolder.isEmpty() ? QDir::currentPath() : QDir::fromNativeSeparators(baseFolder);
    const QString absolute = QDir::isAbsolutePath(typed) ? typed : joinedName(base, typed);

    // The text is not cleaned first: "a/link/.." is wherever the link's
    // target has its parent, which only the file system can tell.
    const RootAndNames parts = splitAtRoot(absolute);
    if (!existsOnDisk(parts.root))
        return absoluteCleanPath(absolute);
    QString existing = parts.root;
    int firstMissing = 0;
    for (; firstMissing < parts.names.size(); ++firstMissing) {
        const QString candidate = joinedName(existing, parts.names.at(firstMissing));
        if (!existsOnDisk(candidate))
            break;
        existing = candidate;
    }

    const auto real = realLocationOf(toFileSystemPath(existing));
    const QString resolvedExisting = real ? fromFileSystemPath(*real) : existing;
    const QString missing = parts.names.mid(firstMissing).join(QLatin1Char('/'));
    return absoluteCleanPath(joinedName(resolvedExisting, missing));
}
