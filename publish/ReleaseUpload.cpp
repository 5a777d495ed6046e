#include "publish/ReleaseUpload.h"

#include "fsutil/DirectoryCopy.h"
#include "publish/CredentialStore.h"
#include "publish/ShareConnection.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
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
    ~TransientSecret() { std::fill(m_text.begin(), m_text.end(), L'\0'); }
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
    std::optional<QString> password;
    if (!share.userName.isEmpty())
        password = credentials.readPassword(releaseCredentialService(), share.userName);
    const TransientSecret secret(password);
    if (password)
        password->fill(QChar(0));
    return connection.connect(remoteName.toStdWString(), share.userName.toStdWString(), secret.get()) == 0;
}

UploadOutcome reportCopy(const CopyReport &report, const QString &repositoryPath, LogSink &log)
{
    if (!report.targetReady) {
        log.appendLine(QStringLiteral("上传失败：无法创建文件夹 %1").arg(repositoryPath));
        return UploadOutcome::Incomplete;
    }
    if (report.filesFailed > 0 || report.foldersSkipped > 0) {
        log.appendLine(QStringLiteral("上传失败：%1 个文件未能上传").arg(report.filesFailed));
        return UploadOutcome::Incomplete;
    }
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
                            const std::function<void()> &atEachFolder)
{
    if (share.server.isEmpty()) {
        log.appendLine(QStringLiteral("未设置发布服务器，请在settings.ini中设置%1").arg(share.serverSettingKey));
        return UploadOutcome::NotConfigured;
    }
    const QString source = QDir::cleanPath(QFileInfo(stagingFolder + QStringLiteral("/output")).absoluteFilePath());
    if (!QFileInfo(source).isDir()) {
        log.appendLine(QStringLiteral("上传失败：没有可上传的文件 %1").arg(source));
        return UploadOutcome::NothingToUpload;
    }

    const QString repositoryPath = releaseRepositoryPath(share.server);
    const QStringList everyFileWithADot{QStringLiteral("*.*")};
    if (QFileInfo(releaseShareRoot(share.server)).isDir()) {
        const CopyReport report =
            copyDirectoryTree(source, repositoryPath, everyFileWithADot, true, log, atEachFolder);
        return reportCopy(report, repositoryPath, log);
    }

    if (!openConnection(connection, repositoryPath, share, credentials)) {
        log.appendLine(QStringLiteral("连接服务器失败"));
        return UploadOutcome::ConnectionRefused;
    }
    const CopyReport report = copyDirectoryTree(source, repositoryPath, everyFileWithADot, true, log, atEachFolder);
    connection.disconnect(repositoryPath.toStdWString());
    return reportCopy(report, repositoryPath, log);
}
