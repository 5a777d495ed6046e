#include "fsutil/HashingCopy.h"

#include "fsutil/Sha256.h"

#include <QCryptographicHash>
#include <QFile>

#include <future>

namespace {

// Large enough that asking between pieces costs nothing, small enough that
// a stop is seen within a fraction of a second on a slow share.
constexpr qint64 pieceSize = 4 * 1024 * 1024;

HashedCopy ended(QFile &target, std::future<void> &hashing, HashedCopy::Result result)
{
    if (hashing.valid())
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
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // Two pieces in turn: one is hashed on a thread of its own while it is
    // written and the next is read, so that the hashing costs next to no
    // time of the copy's own.
    QByteArray pieces[2] = {QByteArray(static_cast<int>(pieceSize), Qt::Uninitialized),
                            QByteArray(static_cast<int>(pieceSize), Qt::Uninitialized)};
    // Declared after the pieces, so that it is waited for before they go.
    std::future<void> hashing;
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
        // The digests take the pieces in order.
        if (hashing.valid())
            hashing.get();
        hashing = std::async(std::launch::async, [&sha256, &sha1, piece, got, alsoSha1] {
            sha256.add(piece, static_cast<std::size_t>(got));
            if (alsoSha1)
                sha1.addData(piece, static_cast<int>(got));
        });
        if (target.write(piece, got) != got)
            return ended(target, hashing, HashedCopy::Result::Failed);
        copy.size += got;
        if (bytesWritten)
            bytesWritten(got);
    }
    if (hashing.valid())
        hashing.get();
    // The share may report a failed write only when the file is closed.
    target.close();
    if (target.error() != QFileDevice::NoError)
        return ended(target, hashing, HashedCopy::Result::Failed);
    copy.result = HashedCopy::Result::Copied;
    const Sha256::Digest sum = sha256.finish();
    copy.sha256 = QByteArray(reinterpret_cast<const char *>(sum.data()), int(sum.size())).toHex();
    if (alsoSha1)
        copy.sha1 = sha1.result().toHex();
    return copy;
}
