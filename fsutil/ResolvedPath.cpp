/*
 * Resolves a path of which only the front part may exist. The absolute text is split into a root
 * and names, the names are followed one by one until one is missing, the existing front goes to
 * realLocationOf, and the missing rest is appended as text.
 */
#include "fsutil/ResolvedPath.h"

#include "fsutil/RealLocation.h"

#include <QDir>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path toFileSystemPath(const QString &path)
{
    return std::filesystem::u8path(path.toUtf8().toStdString());
}

QString fromFileSystemPath(const std::filesystem::path &path)
{
    return QDir::fromNativeSeparators(QString::fromUtf8(path.u8string().c_str()));
}

bool exists(const QString &path)
{
    // With an error code passed in, a failed query gives false instead of throwing, so that name
    // counts as missing.
    std::error_code error;
    return std::filesystem::exists(toFileSystemPath(path), error);
}

QString joined(const QString &folder, const QString &name)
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
        // "//server/share/a/b" gives the root "//server/share" and the names a and b; with only a
        // server typed, the root is just "//server".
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

QString resolvedPath(const QString &path, const QString &baseFolder)
{
    const QString typed = QDir::fromNativeSeparators(path);
    const QString absolute =
        QDir::isAbsolutePath(typed) ? typed : joined(QDir::fromNativeSeparators(baseFolder), typed);

    // The text is not cleaned first: "a/link/.." is wherever the link's
    // target has its parent, which only the file system can tell.
    const RootAndNames parts = splitAtRoot(absolute);
    // Without its root nothing below can be looked up, so cleaning the text is all that is left.
    if (!exists(parts.root))
        return QDir::cleanPath(absolute);
    QString existing = parts.root;
    int firstMissing = 0;
    for (; firstMissing < parts.names.size(); ++firstMissing) {
        const QString candidate = joined(existing, parts.names.at(firstMissing));
        // Stops at the first gap, so a ".." after a missing name is left for cleanPath and not
        // asked of the file system.
        if (!exists(candidate))
            break;
        existing = candidate;
    }

    const auto real = realLocationOf(toFileSystemPath(existing));
    // A front that exists but cannot be resolved is kept as it was walked.
    const QString resolvedExisting = real ? fromFileSystemPath(*real) : existing;
    const QString missing = parts.names.mid(firstMissing).join(QLatin1Char('/'));
    // If "/a/link" leads to "/b" and "new" is missing, "/a/link/new/x" becomes "/b/new/x". With
    // nothing missing, joined returns the resolved front alone.
    return QDir::cleanPath(joined(resolvedExisting, missing));
}
