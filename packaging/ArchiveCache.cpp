#include "packaging/ArchiveCache.h"

#include "fsutil/DigestHex.h"
#include "fsutil/FilePaths.h"
#include "fsutil/ShaHash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

const QString archiveName = QStringLiteral("archive.7z");
const QString digestName = QStringLiteral("archive.sha256");
const QString proofsFolder = QStringLiteral("proofs");
const QString proofSuffix = QStringLiteral(".txt");
// Entries being written and entries on their way out: never found by key.
const QString incomingPrefix = QStringLiteral(".incoming-");
const QString leavingPrefix = QStringLiteral(".leaving-");

// What another run may still be writing is left alone this long.
constexpr qint64 abandonedAfterSeconds = 24 * 60 * 60;

constexpr qint64 pieceSize = 4 * 1024 * 1024;

QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// Copies a file into a new one, hashing what passes; the target must not
// exist. None when anything fails, with the partial target removed.
std::optional<QByteArray> copyHashing(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::nullopt;
    Sha256 hash;
    QByteArray piece(static_cast<int>(pieceSize), Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(piece.data(), pieceSize);
        if (got < 0 || (got > 0 && out.write(piece.constData(), got) != got)) {
            out.close();
            QFile::remove(target);
            return std::nullopt;
        }
        if (got == 0)
            break;
        hash.add(piece.constData(), static_cast<std::size_t>(got));
    }
    if (!out.flush()) {
        out.close();
        QFile::remove(target);
        return std::nullopt;
    }
    return hexOf(hash.finish());
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(256).trimmed() : QByteArray();
}

bool writeSmallFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool isKey(const QString &name)
{
    return name.size() == 64
           && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
                  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
              });
}

} // namespace

ArchiveCache::ArchiveCache(const QString &folder, qint64 capacityBytes)
    : m_folder(folder)
    , m_capacity(capacityBytes)
{
}

QString ArchiveCache::entryFolder(const QByteArray &key) const
{
    return joinPath(m_folder, QString::fromLatin1(key));
}

ArchiveCache::Take ArchiveCache::take(const QByteArray &key, const QString &target) const
{
    if (!isEnabled() || !isKey(QString::fromLatin1(key)))
        return Take::Missing;
    const QString entry = entryFolder(key);
    const QByteArray stated = readSmallFile(joinPath(entry, digestName));
    if (stated.isEmpty())
        return QFileInfo::exists(entry) ? (drop(entry), Take::Damaged) : Take::Missing;
    const std::optional<QByteArray> copied = copyHashing(joinPath(entry, archiveName), target);
    if (!copied) {
        // A missing archive beside its digest is damage; a target that
        // cannot be written is the staging folder's trouble, not the entry's.
        if (QFileInfo::exists(joinPath(entry, archiveName)))
            return Take::Failed;
        drop(entry);
        return Take::Damaged;
    }
    if (*copied != stated) {
        QFile::remove(target);
        drop(entry);
        return Take::Damaged;
    }
    // The digest file's time is the entry's last use, which trimming reads.
    QFile digest(joinPath(entry, digestName));
    if (digest.open(QIODevice::ReadWrite))
        digest.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return Take::Taken;
}

bool ArchiveCache::store(const QByteArray &key, const QString &archive) const
{
    if (!isEnabled() || !isKey(QString::fromLatin1(key)))
        return false;
    const QString entry = entryFolder(key);
    if (QFileInfo::exists(entry))
        return true;
    const QString incoming = joinPath(m_folder, uniqueName(incomingPrefix));
    if (!QDir().mkpath(incoming))
        return false;
    const std::optional<QByteArray> digest = copyHashing(archive, joinPath(incoming, archiveName));
    // The digest last: an entry without one is never taken.
    if (!digest || !writeSmallFile(joinPath(incoming, digestName), *digest)) {
        QDir(incoming).removeRecursively();
        return false;
    }
    // One rename makes the entry whole at once; where another run was
    // quicker the rename fails and that run's entry, of the same content,
    // stays.
    if (!QDir().rename(incoming, entry)) {
        QDir(incoming).removeRecursively();
        return QFileInfo::exists(entry);
    }
    return true;
}

QByteArray ArchiveCache::proofOf(const QByteArray &archiveSha256) const
{
    if (!isEnabled() || !isKey(QString::fromLatin1(archiveSha256)))
        return QByteArray();
    return readWholeFile(joinPath(joinPath(m_folder, proofsFolder), QString::fromLatin1(archiveSha256) + proofSuffix));
}

void ArchiveCache::keepProof(const QByteArray &archiveSha256, const QByteArray &proof) const
{
    if (!isEnabled() || !isKey(QString::fromLatin1(archiveSha256)))
        return;
    const QString folder = joinPath(m_folder, proofsFolder);
    const QString target = joinPath(folder, QString::fromLatin1(archiveSha256) + proofSuffix);
    if (QFileInfo::exists(target) || !QDir().mkpath(folder))
        return;
    // Written aside and renamed, as the entries are: a reader finds the
    // whole proof or none. Where another run was quicker, its proof of the
    // same bytes stays.
    const QString incoming = joinPath(folder, uniqueName(incomingPrefix));
    QFile file(incoming);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(proof) == proof.size()
                         && file.flush();
    file.close();
    if (!written || !QFile::rename(incoming, target))
        QFile::remove(incoming);
}

void ArchiveCache::dropProof(const QByteArray &archiveSha256) const
{
    if (isEnabled() && isKey(QString::fromLatin1(archiveSha256)))
        QFile::remove(joinPath(joinPath(m_folder, proofsFolder), QString::fromLatin1(archiveSha256) + proofSuffix));
}

void ArchiveCache::trimProofs(const QSet<QByteArray> &keptArchives) const
{
    const QString folder = joinPath(m_folder, proofsFolder);
    const QDateTime abandoned = QDateTime::currentDateTimeUtc().addSecs(-abandonedAfterSeconds);
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        if (name.startsWith(incomingPrefix)) {
            if (info.lastModified() < abandoned)
                QFile::remove(info.filePath());
            continue;
        }
        if (!keptArchives.contains(info.completeBaseName().toLatin1()))
            QFile::remove(info.filePath());
    }
}

void ArchiveCache::drop(const QString &entry) const
{
    // Renamed out of the keys' way first, so that no reader finds it half
    // removed; a reader that has it open keeps reading what it opened.
    const QString leaving = joinPath(m_folder, uniqueName(leavingPrefix));
    if (QDir().rename(entry, leaving))
        QDir(leaving).removeRecursively();
}

void ArchiveCache::trim() const
{
    if (!isEnabled())
        return;
    struct Entry
    {
        QString folder;
        QDateTime used;
        qint64 bytes;
    };
    QVector<Entry> entries;
    qint64 total = 0;
    const QDateTime abandoned = QDateTime::currentDateTimeUtc().addSecs(-abandonedAfterSeconds);
    const QFileInfoList found =
        QDir(m_folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : found) {
        const QString name = info.fileName();
        if (name.startsWith(incomingPrefix) || name.startsWith(leavingPrefix)) {
            if (info.lastModified() < abandoned)
                QDir(info.filePath()).removeRecursively();
            continue;
        }
        if (!isKey(name))
            continue;
        const QFileInfo digest(joinPath(info.filePath(), digestName));
        const qint64 bytes = QFileInfo(joinPath(info.filePath(), archiveName)).size();
        entries.append({info.filePath(), digest.exists() ? digest.lastModified() : info.lastModified(), bytes});
        total += bytes;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.used < b.used; });
    QSet<QByteArray> keptArchives;
    for (const Entry &entry : qAsConst(entries)) {
        if (total > m_capacity) {
            drop(entry.folder);
            total -= entry.bytes;
        } else {
            keptArchives.insert(readSmallFile(joinPath(entry.folder, digestName)));
        }
    }
    trimProofs(keptArchives);
}
