#include "packaging/PayloadParts.h"

#include "fsutil/DirectoryClearing.h"
#include "fsutil/FilePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A file at the top of the payload folder that the installer framework
// copies as a ready archive when it can open it as one: it decides by
// these endings of the name first.
bool namedAsArchive(const QFileInfo &entry)
{
    static const QStringList archiveEndings{QStringLiteral("tar"),    QStringLiteral("tar.gz"),
                                            QStringLiteral("tar.bz2"), QStringLiteral("tar.xz"),
                                            QStringLiteral("zip"),     QStringLiteral("7z"),
                                            QStringLiteral("qbsp")};
    const QString suffix = entry.completeSuffix();
    return std::any_of(archiveEndings.cbegin(), archiveEndings.cend(),
                       [&suffix](const QString &ending) { return suffix.endsWith(ending, Qt::CaseInsensitive); });
}

bool isFolder(const QFileInfo &entry)
{
    return entry.isDir() && !isLink(entry);
}

void addBelow(const QString &payload, const QString &relativeFolder, PayloadContents &contents)
{
    const QFileInfoList entries = QDir(joinPath(payload, relativeFolder))
                                      .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    if (entries.isEmpty())
        contents.emptyFolders.append(relativeFolder);
    for (const QFileInfo &entry : entries) {
        const QString path = joinPath(relativeFolder, entry.fileName());
        if (isFolder(entry)) {
            contents.folders.append(path);
            addBelow(payload, path, contents);
        } else {
            contents.files.append({path, isLink(entry) ? 0 : entry.size()});
        }
    }
}

// A plain rename: never a copy that would take minutes and could leave
// half a file.
bool moveFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QDir().rename(from, to);
}

} // namespace

QVector<PayloadPart> stableParts(const QVector<WeighedFile> &files, int partCount)
{
    QVector<PayloadPart> drawn(std::max(partCount, 1));
    QVector<WeighedFile> sorted = files;
    std::sort(sorted.begin(), sorted.end(), [](const WeighedFile &a, const WeighedFile &b) { return a.path < b.path; });
    for (const WeighedFile &file : qAsConst(sorted)) {
        // Not qHash: its seed differs from run to run. The path as the
        // archive names it, so that the draw is the same on every system.
        const QByteArray digest = QCryptographicHash::hash(file.path.toUtf8(), QCryptographicHash::Sha1);
        const quint32 draw = (quint32(quint8(digest.at(0))) << 24) | (quint32(quint8(digest.at(1))) << 16)
                             | (quint32(quint8(digest.at(2))) << 8) | quint32(quint8(digest.at(3)));
        PayloadPart &part = drawn[int(draw % quint32(drawn.size()))];
        part.files.append(file.path);
        part.bytes += file.bytes;
    }
    QVector<PayloadPart> parts;
    for (const PayloadPart &part : qAsConst(drawn)) {
        if (!part.files.isEmpty())
            parts.append(part);
    }
    return parts;
}

PayloadContents payloadContents(const QString &payload)
{
    PayloadContents contents;
    // The framework's own listing of the top: no hidden or system entries.
    const QFileInfoList top = QDir(payload).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : top) {
        if (isFolder(entry)) {
            contents.folders.append(entry.fileName());
            addBelow(payload, entry.fileName(), contents);
        } else if (isLink(entry) || !namedAsArchive(entry)) {
            contents.files.append({entry.fileName(), isLink(entry) ? 0 : entry.size()});
        } else {
            contents.keptFiles.append(entry.fileName());
        }
    }
    return contents;
}

PayloadSplit::PayloadSplit(const SplitPlaces &places, const PayloadContents &contents,
                           const QVector<PayloadPart> &parts)
    : m_places(places)
    , m_contents(contents)
    , m_parts(parts)
{
}

QString PayloadSplit::partFolder(int index) const
{
    return joinPath(m_places.parts, QString::number(index + 1));
}

QString PayloadSplit::archive(int index) const
{
    return joinPath(m_places.data, QStringLiteral("%1-%2.7z").arg(m_places.archiveBase).arg(index + 1));
}

QStringList PayloadSplit::emptyFolders(int index) const
{
    return index == 0 ? m_contents.emptyFolders : QStringList();
}

QStringList PayloadSplit::topEntries(int index) const
{
    QStringList entries;
    const auto addTopOf = [&entries](const QString &path) {
        const QString top = path.section(QLatin1Char('/'), 0, 0);
        if (!entries.contains(top))
            entries.append(top);
    };
    for (const QString &file : m_parts.at(index).files)
        addTopOf(file);
    // The empty folders travel with the first part.
    if (index == 0) {
        for (const QString &folder : m_contents.emptyFolders)
            addTopOf(folder);
    }
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

QString PayloadSplit::moveIntoParts(const std::function<bool()> &stopRequested)
{
    for (int i = 0; i < m_parts.size(); ++i) {
        if (QFileInfo::exists(archive(i)))
            return QStringLiteral("%1 exists already").arg(QFileInfo(archive(i)).fileName());
    }
    const QString payload = m_places.data;
    for (int i = 0; i < m_parts.size(); ++i) {
        for (const QString &file : m_parts.at(i).files) {
            if (stopRequested && stopRequested())
                return QString();
            if (!moveFile(joinPath(payload, file), joinPath(partFolder(i), file))) {
                moveBack();
                return QStringLiteral("cannot move %1").arg(file);
            }
            m_moved.append({i, file});
        }
    }
    if (!m_parts.isEmpty()) {
        for (const QString &folder : m_contents.emptyFolders)
            QDir().mkpath(joinPath(partFolder(0), folder));
    }
    // Each folder after the one it is in: from the back, the deepest go first.
    for (auto folder = m_contents.folders.crbegin(); folder != m_contents.folders.crend(); ++folder) {
        if (!QDir().rmdir(joinPath(payload, *folder))) {
            moveBack();
            return QStringLiteral("cannot remove folder %1").arg(*folder);
        }
    }
    return QString();
}

void PayloadSplit::removePlacedArchives()
{
    for (const QString &placed : qAsConst(m_placed))
        QFile::remove(placed);
    m_placed.clear();
}

QStringList PayloadSplit::moveBack()
{
    for (int i = 0; i < m_parts.size(); ++i)
        QFile::remove(archive(i));
    removePlacedArchives();
    for (const QString &folder : m_contents.folders)
        QDir().mkpath(joinPath(m_places.data, folder));
    QStringList left;
    QVector<QPair<int, QString>> stillMoved;
    for (const QPair<int, QString> &moved : qAsConst(m_moved)) {
        if (!moveFile(joinPath(partFolder(moved.first), moved.second), joinPath(m_places.data, moved.second))) {
            left.append(moved.second);
            stillMoved.append(moved);
        }
    }
    m_moved = stillMoved;
    if (left.isEmpty())
        removePartFolders();
    return left;
}

void PayloadSplit::removePartFolders() const
{
    // What is left there is either in the archives or not the payload's:
    // nothing of the run is lost with it, and the next run empties the
    // staging folder in any case.
    emptyDirectory(m_places.parts);
    QDir().rmdir(m_places.parts);
    // The folder of every package's parts goes with the last of them.
    QDir().rmdir(QFileInfo(m_places.parts).absolutePath());
}
