#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Who is uploading to a release share, as the lease file says it.
struct LeaseHolder
{
    QString workstation;
    QString user;
    qint64 processId = 0;
    QString release;    // the version being uploaded
    QDateTime started;  // UTC
    QDateTime renewed;  // UTC; the holder rewrites it while it uploads
};

// This process as the holder of a lease for an upload of release.
LeaseHolder leaseHolderOfThisProcess(const QString &release, const QDateTime &now);

// One upload at a time on a release share: a file in the share's release
// folder, created exclusively, that names its holder. The holder renews it
// every renewalSeconds while it uploads. It is taken from another holder only
// when that one stopped renewing it takeoverSeconds ago, or when it was a
// process of this workstation that is no longer running, so that a desk
// whose upload was killed can upload again at once.
class ShareLease
{
public:
    static constexpr qint64 renewalSeconds = 30;
    static constexpr qint64 takeoverSeconds = 10 * 60;

    // The lease file's name in the release folder; hidden, so no upload
    // ever takes it for part of a release.
    static QString fileName();

    struct Taking
    {
        enum class Outcome {
            Taken,      // nobody held it
            TakenOver,  // from a holder that stopped renewing it, named in previous
            Held,       // another upload holds it, named in previous
            Failed,     // the file could not be written
        };
        Outcome outcome = Outcome::Failed;
        // The other holder; none when its file could not be read, and then
        // lastWritten says when it was last written.
        std::optional<LeaseHolder> previous;
        QDateTime lastWritten;
        bool holderGone = false;  // TakenOver: its process no longer runs
    };

    ShareLease(const QString &releaseFolder, const LeaseHolder &self);
    ~ShareLease();
    ShareLease(const ShareLease &) = delete;
    ShareLease &operator=(const ShareLease &) = delete;

    QString path() const { return m_path; }

    Taking take(const QDateTime &now);

    // Rewrites the renewal time; false when the file is no longer this
    // upload's (another one took it over), which must then stop writing.
    bool renew(const QDateTime &now);

    // Removes the file, if it is still this upload's.
    void giveUp();

private:
    bool createExclusively();
    bool stillOurs() const;

    const QString m_path;
    LeaseHolder m_self;
    bool m_held = false;
};
