#pragma once

#include <QString>

#include <functional>

class Cancellation;
class CredentialStore;
class LogSink;
class ShareConnection;

// The release share as configured for this site.
struct ReleaseShare
{
    QString server;            // host of the release share; empty when not configured
    QString serverSettingKey;  // where the operator sets it, named when it is missing
    QString userName;          // account for the connection; empty for the operator's own
};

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
    ConnectionRefused,  // the share was out of reach and the connection failed
    Incomplete,         // files or folders did not arrive
    Cancelled,          // the operator stopped it between two files: "上传已取消"
};

// Publishes the output folder of the staging folder into the repository
// folder of the release share, connecting to it first when the share root
// cannot be reached as it is, and closing that connection afterwards. Files
// already on the share are replaced, each in one step; the repository's
// Updates.xml comes last and only when everything before it arrived (see
// publishTree). Reports every file it tries and one closing line. The
// password is looked up only for the connection and only while it is opened.
// beforeEachFile runs before every file is written; once the cancellation
// is requested no further file is.
UploadOutcome uploadRelease(const QString &stagingFolder, const ReleaseShare &share,
                            ShareConnection &connection, CredentialStore &credentials, LogSink &log,
                            const std::function<void()> &beforeEachFile = {},
                            const Cancellation *cancellation = nullptr);
