#include "packaging/StagingGuard.h"

#include <QDir>
#include <QFileInfo>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

QString comparablePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// True when folder is path itself or one of the folders above it.
bool holds(const QString &folder, const QString &path)
{
    if (path.compare(folder, pathCase) == 0)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, pathCase);
}

} // namespace

bool isStagingFolderSafe(const QString &stagingFolder, const QString &sourceTree,
                         const QString &productFolder)
{
    const QString staging = comparablePath(stagingFolder);
    if (QDir(staging).isRoot())
        return false;
    return !holds(staging, comparablePath(sourceTree)) && !holds(staging, comparablePath(productFolder));
}
