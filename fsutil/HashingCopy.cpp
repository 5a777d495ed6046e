#include "fsutil/HashingCopy.h"

#include "fsutil/DigestHex.h"
#include "fsutil/FileDurability.h"
#include "fsutil/ShaHash.h"

#include <QFile>

#include <future>

namespace {

// Large enough that asking between pieces costs nothing, small enough that
// a stop is seen within a fraction of a second on a slow share.
constexpr qint64 pieceSize = 4 * 1024 * 1024;

// The digests of one piece, each on a thread of its own: an archive's SHA-1
// and SHA-256 together would otherwise take longer than writing the piece.
class PieceHashing
{
public:
    PieceHashing(Sha256 &sha256, Sha1 *sha1) : m_sha256(sha256), m_sha1(sha1) {}

    void start(const char *piece, qint64 size)
    {
        const auto bytes = static_cast<std::size_t>(size);
        m_sha256Done = std::async(std::launch::async, [this, piece, bytes] { m_sha256.add(piece, bytes); });
        if (m_sha1)
            m_sha1Done = std::async(std::launch::async, [this, piece, bytes] { m_sha1->add(piece, bytes); });
    }

    // The digests take the pieces in order, and a piece is not read into
    // again before its hashing is through.
    void wait()
    {
        if (m_sha256Done.valid())
            m_sha256Done.get();
        if (m_sha1Done.valid())
            m_sha1Done.get();
    }

private:
    Sha256 &m_sha256;
    Sha1 *const m_sha1;
    std::future<void> m_sha256Done;
    std::future<void> m_sha1Done;
};

HashedCopy ended(QFile &target, PieceHashing &hashing, HashedCopy::Result result)
{
    hashing.wait();
    target.close();
    target.remove();
    HashedCopy copy;
    copy.result = result;
    return copy;
}

} // namespace

HashedCopy copyFileHashing(const QString &sourcePath, const QString &targetPath,
                           const std::function<bool()> &stopRequested,
                           const std::function<void(qint64)> &bytesWritten, bool alsoSha1)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return HashedCopy();
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return HashedCopy();

    Sha256 sha256;
    Sha1 sha1;
    // Two pieces in turn: one is hashed while it is written and the next is
    // read, so that the hashing costs next to no time of the copy's own.
    QByteArray pieces[2] = {QByteArray(static_cast<int>(pieceSize), Qt::Uninitialized),
                            QByteArray(static_cast<int>(pieceSize), Qt::Uninitialized)};
    // Declared after the pieces, so that it is waited for before they go.
    PieceHashing hashing(sha256, alsoSha1 ? &sha1 : nullptr);
    HashedCopy copy;
    for (int current = 0;; current ^= 1) {
        if (copy.size > 0 && stopRequested && stopRequested())
            return ended(target, hashing, HashedCopy::Result::Stopped);
        char *const piece = pieces[current].data();
        const qint64 got = source.read(piece, pieceSize);
        if (got < 0)
            return ended(target, hashing, HashedCopy::Result::Failed);
        if (got == 0)
            break;
        hashing.wait();
        hashing.start(piece, got);
        if (target.write(piece, got) != got)
            return ended(target, hashing, HashedCopy::Result::Failed);
        startWritingOut(target.handle(), copy.size, got);
        copy.size += got;
        if (bytesWritten)
            bytesWritten(got);
    }
    hashing.wait();
    // The file is renamed into place next, and a name must never stand on
    // bytes that are not stored yet.
    if (!flushToStorage(target.handle()))
        return ended(target, hashing, HashedCopy::Result::Failed);
    // The share may report a failed write only when the file is closed.
    target.close();
    if (target.error() != QFileDevice::NoError)
        return ended(target, hashing, HashedCopy::Result::Failed);
    copy.result = HashedCopy::Result::Copied;
    copy.sha256 = hexOf(sha256.finish());
    if (alsoSha1)
        copy.sha1 = hexOf(sha1.finish());
    return copy;
}
