#pragma once

#include "jobs/Job.h"
#include "packaging/StagingLayout.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class CredentialStore;
class ShareConnection;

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
    Uploaded,           // every file of the output arrived
    NotConfigured,      // no release server set
    NothingToUpload,    // the staging folder has no output
    Refused,            // output is not what a complete run left, or its repository is not whole
    ConnectionRefused,  // the share was out of reach and the connection failed
    Incomplete,         // files or folders did not arrive
    Cancelled,          // the operator stopped it: "上传已取消"
};
Q_DECLARE_METATYPE(UploadOutcome)

// Publishes the output folder of the staging folder into the repository
// folder of the release share, connecting to the share first with the
// configured account (or, without one, when the share root cannot be
// reached as it is), and closing that connection afterwards. Only
// what a complete run left is published: before the share is touched the
// output is checked against the run's release record and its repository
// against its Updates.xml (see checkReleaseBeforeUpload), and anything
// amiss refuses the upload. Files already on the share with the same content
// stay as they are, others are replaced, each in one step; the repository's
// Updates.xml comes last and only when everything before it arrived (see
// publishTree). Reports every file it tries and one closing line. The
// password is looked up only for the connection and only while it is
// opened. A stop ends the file being written (its partial copy removed) and
// writes nothing further, so the share keeps its previous Updates.xml.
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

signals:
    void finished(UploadOutcome outcome);

private:
    StageEnd checkAndProbe();
    void lookUpPassword(const std::function<void(StageEnd)> &done);
    StageEnd publish();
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
    QHash<QString, QByteArray> m_sourceSha256;  // of output's files, as checked
    const QString m_repositoryPath;
    const QString m_shareName;  // as the network provider knows it, "\\server\share"
    bool m_needsConnection = false;
    std::optional<QString> m_password;
    UploadOutcome m_outcome = UploadOutcome::Incomplete;
    bool m_reported = false;  // the publication said how it went
};
