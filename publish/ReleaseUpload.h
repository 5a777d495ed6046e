#pragma once

#include "jobs/Job.h"
#include "packaging/StagingLayout.h"
#include "publish/FilePublishing.h"
#include "publish/ShareReadBack.h"
#include "publish/TreePublication.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class CredentialStore;
class ShareConnection;
class StagingLock;

// The release share as configured for this site.
struct ReleaseShare
{
    QString server;            // host of the release share; empty when not configured
    QString serverSettingKey;  // where the operator sets it, named when it is missing
    QString userName;          // account for the connection; empty for the operator's own
};

// The line that says the settings name no release share; none when they do.
std::optional<QString> releaseShareSettingProblem(const ReleaseShare &share);

// The share root that is probed, and the repository folder uploaded into.
QString releaseShareRoot(const QString &server);
QString releaseRepositoryPath(const QString &server);

// The name the share's password is stored under in the credential store,
// with the account as key.
QString releaseCredentialService();

enum class UploadOutcome {
    Uploaded,           // every file of the output arrived, and the share read back whole
    NotConfigured,      // no release server set
    NothingToUpload,    // the staging folder has no output
    Refused,            // output is not what a complete run left, its repository is not whole,
                        // or a run or another upload holds the staging folder
    ConnectionRefused,  // the share was out of reach and the connection failed
    Incomplete,         // files or folders did not arrive, or the share did not read back whole
    Cancelled,          // the operator stopped it: "上传已取消"
    ShareBusy,          // another upload holds the share; nothing was written
    OlderThanShare,     // the release is older than the share's, and that was not allowed
};
Q_DECLARE_METATYPE(UploadOutcome)

// What the operator chose for one upload.
struct UploadOptions
{
    // Publish a release older than the one on the share; without it such
    // an upload is refused.
    bool allowOlder = false;
    // Read every archive on the share in full, before (to judge it
    // unchanged) and after (to read the share back), so that one damaged
    // without its size changing is written again.
    bool verifyArchives = false;
};

// The two versions of an upload refused as older than the share's.
struct OlderRelease
{
    QString release;  // the version being uploaded
    QString onShare;  // the version the share's repository states
};

// Publishes the output folder of the staging folder into the repository
// folder of the release share, connecting to the share first with the
// configured account (or, without one, when the share root cannot be
// reached as it is), and closing that connection afterwards.
//
// The staging folder stays locked for the whole upload, so that no run
// empties what it reads. Only what a complete run left is published: before
// the share is touched the output is checked against the run's release
// record by name and size and its repository against its Updates.xml (see
// checkReleaseBeforeUpload), and every file is hashed as it is written and
// put in place only when its bytes are the recorded ones.
//
// On the share the upload first takes its lease (see ShareLease), which it
// renews while it writes; with the share held by another upload it writes
// nothing. Holding it, it removes what cut-off uploads left, and refuses a
// release older than the share's unless the options allow it. Files already
// on the share with the same content stay as they are, others are replaced,
// each in one step; the repository's Updates.xml comes last and only when
// everything before it arrived (see publishTree). Then the repository is
// read back from the share, and "上传完成" is said only when it reads back
// whole. Reports every file it tries and one closing line. The password is
// looked up only for the connection and only while it is opened. A stop
// ends the file being written (its partial copy removed) and writes nothing
// further, so the share keeps its previous Updates.xml.
class UploadJob : public Job
{
    Q_OBJECT

public:
    UploadJob(const QString &stagingFolder, const ReleaseShare &share, ShareConnection &connection,
              CredentialStore &credentials, QObject *parent = nullptr);
    ~UploadJob() override;

    // Returns at once; the upload reports through `line` and ends with
    // `finished`, after its final line.
    void start();

    // Keeps the connection and the store it was given for its own lifetime.
    void adopt(std::unique_ptr<ShareConnection> connection, std::unique_ptr<CredentialStore> credentials);

    // Before start().
    void setOptions(const UploadOptions &options) { m_options = options; }

    // After an OlderThanShare ending: the versions it named.
    OlderRelease olderRelease() const { return m_olderRelease; }

signals:
    void finished(UploadOutcome outcome);

private:
    StageEnd checkAndProbe();
    void lookUpPassword(const std::function<void(StageEnd)> &done);
    StageEnd publish();
    // The part of the upload that writes to the share, which the lease
    // covers.
    void publishHoldingTheLease();
    bool takeStagingFolder();
    bool refuseOlderRelease();
    // 0 when connected, the system's error code otherwise.
    unsigned long openConnection();
    void reportRefusedConnection(unsigned long code);
    void closeConnection();
    void conclude();

    std::unique_ptr<ShareConnection> m_ownConnection;
    std::unique_ptr<CredentialStore> m_ownCredentials;
    const QString m_stagingFolder;
    const StagingLayout m_layout;
    const ReleaseShare m_share;
    ShareConnection &m_connection;
    CredentialStore &m_credentials;
    UploadOptions m_options;
    std::unique_ptr<StagingLock> m_stagingLock;
    QHash<QString, ExpectedContent> m_expected;  // output's files, as checked
    QHash<QString, qint64> m_sizes;              // output's files, as checked
    QString m_version;                           // the release in output
    OlderRelease m_olderRelease;
    std::optional<PublicationReport> m_publication;  // what the copies did, told after the connection is closed
    std::optional<ReadBack> m_readBack;              // how the share read back after them
    const QString m_repositoryPath;
    const QString m_shareName;  // as the network provider knows it, "\\server\share"
    bool m_needsConnection = false;
    std::optional<QString> m_password;
    UploadOutcome m_outcome = UploadOutcome::Incomplete;
    bool m_reported = false;  // the publication said how it went
};
