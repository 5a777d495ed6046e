#include "publish/ReleaseUpload.h"

#include "fsutil/FilePaths.h"
#include "publish/CredentialStore.h"
#include "publish/ShareConnection.h"
#include "publish/TreePublication.h"
#include "tools/Cancellation.h"
#include "tools/LogSink.h"

#include <QFileInfo>

#include <cstddef>
#include <optional>

namespace {

// Wipes the password's copy once the connection call has taken it.
class TransientSecret
{
public:
    explicit TransientSecret(const std::optional<QString> &secret)
        : m_present(secret.has_value())
        , m_text(secret ? secret->toStdWString() : std::wstring())
    {
    }
    ~TransientSecret()
    {
        // Through volatile, so that the wipe of memory about to be freed is
        // not optimised away.
        volatile wchar_t *text = m_text.data();
        for (std::size_t i = 0; i < m_text.size(); ++i)
            text[i] = L'\0';
    }
    TransientSecret(const TransientSecret &) = delete;
    TransientSecret &operator=(const TransientSecret &) = delete;

    const std::wstring *get() const { return m_present ? &m_text : nullptr; }

private:
    bool m_present;
    std::wstring m_text;
};

bool openConnection(ShareConnection &connection, const QString &remoteName, const ReleaseShare &share,
                    CredentialStore &credentials)
{
    // Without an account the operator's own logon is used, and a password
    // looked up for nobody would only be a wrong one.
    std::optional<QString> password;
    if (!share.userName.isEmpty())
        password = credentials.readPassword(releaseCredentialService(), share.userName);
    const TransientSecret secret(password);
    if (password)
        password->fill(QChar(0));
    return connection.connect(remoteName.toStdWString(), share.userName.toStdWString(), secret.get()) == 0;
}

UploadOutcome reportNothingToUpload(const QString &source, LogSink &log)
{
    log.appendLine(QStringLiteral("上传失败：没有可上传的文件 %1").arg(source));
    return UploadOutcome::NothingToUpload;
}

// "上传完成" is kept for an upload that did its whole job; anything less is
// said plainly, after the copy lines that show which files are affected.
UploadOutcome reportPublication(const PublicationReport &report, const QString &source,
                                const QString &repositoryPath, LogSink &log)
{
    if (!report.sourceFound)
        return reportNothingToUpload(source, log);
    if (!report.targetReady) {
        log.appendLine(QStringLiteral("上传失败：无法创建文件夹 %1").arg(repositoryPath));
        return UploadOutcome::Incomplete;
    }
    // Stopped between two files, the share still serves its previous
    // repository: the metadata always comes last.
    if (report.stopped) {
        log.appendLine(QStringLiteral("上传已取消"));
        return UploadOutcome::Cancelled;
    }
    // The customers' installers read only the share, so whether they still
    // see the previous release is the part of a failure that matters most.
    if (report.filesFailed > 0) {
        log.appendLine(report.updateInformationUnchanged()
                           ? QStringLiteral("上传失败：%1 个文件未能上传，服务器上的更新信息未更改").arg(report.filesFailed)
                           : QStringLiteral("上传失败：%1 个文件未能上传").arg(report.filesFailed));
    }
    if (report.foldersSkipped > 0)
        log.appendLine(QStringLiteral("上传失败：%1 个文件夹未能创建，其中的文件未上传").arg(report.foldersSkipped));
    if (report.filesFailed > 0 || report.foldersSkipped > 0)
        return UploadOutcome::Incomplete;
    log.appendLine(QStringLiteral("上传完成"));
    return UploadOutcome::Uploaded;
}

} // namespace

QString releaseShareRoot(const QString &server)
{
    return QStringLiteral("//") + server + QStringLiteral("/download");
}

QString releaseRepositoryPath(const QString &server)
{
    return releaseShareRoot(server) + QStringLiteral("/repository");
}

QString releaseCredentialService()
{
    return QStringLiteral("Starlingcraft release share");
}

UploadOutcome uploadRelease(const QString &stagingFolder, const ReleaseShare &share,
                            ShareConnection &connection, CredentialStore &credentials, LogSink &log,
                            const std::function<void()> &beforeEachFile, const Cancellation *cancellation)
{
    const auto stopRequested = [cancellation] { return cancellation && cancellation->isRequested(); };
    if (share.server.isEmpty()) {
        log.appendLine(QStringLiteral("未设置发布服务器，请在settings.ini中设置%1").arg(share.serverSettingKey));
        return UploadOutcome::NotConfigured;
    }
    // Checked before the share is touched: with no output there is nothing
    // worth a connection.
    const QString source = absoluteCleanPath(joinPath(stagingFolder, QStringLiteral("output")));
    if (!QFileInfo(source).isDir())
        return reportNothingToUpload(source, log);

    const QString repositoryPath = releaseRepositoryPath(share.server);
    const QStringList everyFileWithADot{QStringLiteral("*.*")};
    if (QFileInfo(releaseShareRoot(share.server)).isDir()) {
        const PublicationReport report =
            publishTree(source, repositoryPath, everyFileWithADot, log, beforeEachFile, stopRequested);
        return reportPublication(report, source, repositoryPath, log);
    }

    if (!openConnection(connection, repositoryPath, share, credentials)) {
        log.appendLine(QStringLiteral("连接服务器失败"));
        return UploadOutcome::ConnectionRefused;
    }
    const PublicationReport report =
        publishTree(source, repositoryPath, everyFileWithADot, log, beforeEachFile, stopRequested);
    // Closed before the verdict, whatever the copy did: the connection is only
    // ever needed for this one copy.
    connection.disconnect(repositoryPath.toStdWString());
    return reportPublication(report, source, repositoryPath, log);
}
