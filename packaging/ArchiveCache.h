#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// Archives kept from earlier runs on this desk, by the key of what shaped
// them, so that content compressed once is never compressed again. Each
// entry is a folder named after its key holding the archive and the
// archive's SHA-256; it is written aside and renamed into place, so that
// a reader, also one of another run at the same moment, finds either a
// whole entry or none. An entry whose bytes disagree with its SHA-256 is
// dropped, never repaired and never used. Beside the entries, in proofs/,
// what the release proof found inside archives it unpacked.
class ArchiveCache
{
public:
    // No folder: a cache that holds nothing and keeps nothing.
    ArchiveCache(const QString &folder, qint64 capacityBytes);

    bool isEnabled() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }

    enum class Take {
        Taken,    // the archive is at the target, its bytes checked
        Missing,  // no entry for the key (or no cache)
        Damaged,  // the entry's bytes disagree with its SHA-256: it is gone now
        Failed,   // the target could not be written; the entry stays
    };

    // Copies the entry's archive to target, checking it in the same pass;
    // a target left by a failed or damaged take is removed. A taken entry
    // counts as just used, so that it is the last to leave.
    Take take(const QByteArray &key, const QString &target) const;

    // Keeps a copy of the archive under the key. An entry another run has
    // put there first stays as it is. False when the copy could not be
    // written (a full disk): the run goes on without it.
    bool store(const QByteArray &key, const QString &archive) const;

    // What a proof found an archive to hold, kept by the archive's SHA-256
    // (lower-case hexadecimal) as the proof wrote it, so that the same bytes
    // need not be unpacked again. Empty when none is kept. A proof is kept
    // only while an entry holds an archive of that SHA-256.
    QByteArray proofOf(const QByteArray &archiveSha256) const;
    void keepProof(const QByteArray &archiveSha256, const QByteArray &proof) const;
    // For a proof that can no longer be read, so that the next one is kept.
    void dropProof(const QByteArray &archiveSha256) const;

    // Removes the entries used longest ago until the rest fit the capacity,
    // the proofs of archives no entry holds any more, and what runs that
    // ended halfway left behind.
    void trim() const;

    // The entry's folder; tests damage entries there.
    QString entryFolder(const QByteArray &key) const;

private:
    void drop(const QString &entry) const;
    void trimProofs(const QSet<QByteArray> &keptArchives) const;

    QString m_folder;
    qint64 m_capacity;
};
