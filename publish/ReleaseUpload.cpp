#include "publish/ReleaseUpload.h"

#include "fsutil/FilePaths.h"
#include "fsutil/TreeSize.h"
#include "packaging/StagingLayout.h"
#include "packaging/StagingLock.h"
#include "publish/CredentialStore.h"
#include "publish/ReleaseCheck.h"
#include "publish/ReleaseVersion.h"
#include "publish/ShareConnection.h"
#include "publish/ShareName.h"
#include "publish/ShareLease.h"
#include "publish/ShareReadBack.h"
#include "publish/TreePublication.h"
#include "publish/UploadLeftovers.h"
#include "tools/Cancellation.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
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
    // repository: the metadata always comes last. Only a stop among the
    // replacements, just before it, can leave it describing other files.
    if (report.stopped) {
        if (!report.replacedDescribed.isEmpty())
            log.appendLine(QStringLiteral("服务器上同名的 %1 已被替换：服务器上的更新信息可能与其中的文件不再一致，必须重新上传")
                               .arg(report.replacedDescribed.join(QStringLiteral(", "))));
        log.appendLine(QStringLiteral("上传已取消"));
        return UploadOutcome::Cancelled;
    }
    // The customers' installers read only the share, so whether they still
    // see the previous release is the part of a failure that matters most.
    const QString replaced = report.replacedDescribed.join(QStringLiteral(", "));
    if (report.filesFailed > 0) {
        if (!report.replacedDescribed.isEmpty())
            log.appendLine(QStringLiteral("上传失败：%1 个文件未能上传，而服务器上同名的 %2 已被替换：服务器上的更新信息可能与其中的文件不再一致，必须重新上传")
                               .arg(QString::number(report.filesFailed), replaced));
        else if (report.updateInformationUnchanged())
            log.appendLine(QStringLiteral("上传失败：%1 个文件未能上传，服务器上的更新信息未更改").arg(report.filesFailed));
        else
            log.appendLine(QStringLiteral("上传失败：%1 个文件未能上传").arg(report.filesFailed));
    }
    if (report.foldersSkipped > 0)
        log.appendLine(QStringLiteral("上传失败：%1 个文件夹未能创建，其中的文件未上传").arg(report.foldersSkipped));
    if (report.filesFailed > 0 || report.foldersSkipped > 0)
        return UploadOutcome::Incomplete;
    return UploadOutcome::Uploaded;
}

QString localTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString holderText(const LeaseHolder &holder)
{
    return QStringLiteral("%1 上的 %2（进程 %3）自 %4 起上传 %5")
        .arg(holder.workstation, holder.user, QString::number(holder.processId), localTimeText(holder.started),
             holder.release);
}

// Says who holds the share, or from whom it was taken; false when this
// upload may not go on.
bool reportLease(const ShareLease::Taking &taking, const QString &leasePath, LogSink &log)
{
    const QString minutes = QString::number(ShareLease::takeoverSeconds / 60);
    switch (taking.outcome) {
    case ShareLease::Taking::Outcome::Taken:
        return true;
    case ShareLease::Taking::Outcome::TakenOver:
        if (!taking.previous)
            log.appendLine(QStringLiteral("接管上传锁：上传锁 %1 最后写入于 %2，已超过 %3 分钟未续期")
                               .arg(leasePath, localTimeText(taking.lastWritten), minutes));
        else if (taking.holderGone)
            log.appendLine(QStringLiteral("接管上传锁：%1，该进程已不在运行").arg(holderText(*taking.previous)));
        else
            log.appendLine(QStringLiteral("接管上传锁：%1，已超过 %2 分钟未续期").arg(holderText(*taking.previous), minutes));
        return true;
    case ShareLease::Taking::Outcome::Held:
        if (taking.previous)
            log.appendLine(QStringLiteral("上传失败：发布服务器正在被另一个上传使用：%1").arg(holderText(*taking.previous)));
        else
            log.appendLine(QStringLiteral("上传失败：发布服务器正在被另一个上传使用：上传锁 %1 最后写入于 %2")
                               .arg(leasePath, localTimeText(taking.lastWritten)));
        return false;
    case ShareLease::Taking::Outcome::Failed:
        break;
    }
    log.appendLine(QStringLiteral("上传失败：无法在发布服务器上创建上传锁 %1").arg(leasePath));
    return false;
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

UploadJob::UploadJob(const QString &stagingFolder, const ReleaseShare &share, ShareConnection &connection,
                     CredentialStore &credentials, QObject *parent)
    : Job(parent)
    , m_stagingFolder(stagingFolder)
    , m_layout(stagingFolder)
    , m_share(share)
    , m_connection(connection)
    , m_credentials(credentials)
    , m_repositoryPath(releaseRepositoryPath(share.server))
    , m_shareName(QString::fromStdWString(shareRootName(releaseShareRoot(share.server).toStdWString())))
{
}

UploadJob::~UploadJob()
{
    tearDown();
    m_stagingLock.reset();
    if (m_password)
        m_password->fill(QChar(0));
}

std::optional<QString> releaseShareSettingProblem(const ReleaseShare &share)
{
    if (!share.server.isEmpty())
        return std::nullopt;
    return QStringLiteral("未设置发布服务器，请在settings.ini中设置%1").arg(share.serverSettingKey);
}

void UploadJob::adopt(std::unique_ptr<ShareConnection> connection, std::unique_ptr<CredentialStore> credentials)
{
    m_ownConnection = std::move(connection);
    m_ownCredentials = std::move(credentials);
}

void UploadJob::start()
{
    runSteps({JobStep::files([this] { return checkAndProbe(); }),
              JobStep::answeredLater([this](const std::function<void(StageEnd)> &done) { lookUpPassword(done); }),
              JobStep::files([this] { return publish(); })},
             [this](bool) { conclude(); });
}

StageEnd UploadJob::checkAndProbe()
{
    // Reading every file of the output takes a while with large installers;
    // the operator is told that, not that the network is slow.
    progressSink().beginStage(QStringLiteral("检查发布内容"));
    if (const auto problem = releaseShareSettingProblem(m_share)) {
        log().appendLine(*problem);
        m_outcome = UploadOutcome::NotConfigured;
        return StageEnd::EndRun;
    }
    // Checked before the share is touched: with no output there is nothing
    // worth a connection.
    // An empty text would otherwise name the working folder's output.
    if (m_stagingFolder.isEmpty()) {
        log().appendLine(QStringLiteral("请先设置打包文件夹"));
        m_outcome = UploadOutcome::NothingToUpload;
        return StageEnd::EndRun;
    }
    // A run that holds the folder may have emptied output just now: its
    // lock is the better reason to give.
    if (QFileInfo(m_layout.root).isDir() && !takeStagingFolder()) {
        m_outcome = UploadOutcome::Refused;
        return StageEnd::EndRun;
    }
    if (!QFileInfo(m_layout.output).isDir()) {
        m_outcome = reportNothingToUpload(m_layout.output, log());
        return StageEnd::EndRun;
    }
    // Once a file is on the share, customers may fetch it: what is not the
    // whole of a complete run never leaves the staging folder.
    const Cancellation &stop = cancellation();
    const ReleaseCheck check = checkReleaseBeforeUpload(m_layout, log(), [&stop] { return stop.isRequested(); });
    switch (check.verdict) {
    case ReleaseCheck::Verdict::Passed:
        m_expected = check.expected;
        m_sizes = check.sizes;
        m_version = check.version;
        break;
    case ReleaseCheck::Verdict::Refused:
        m_outcome = UploadOutcome::Refused;
        return StageEnd::EndRun;
    case ReleaseCheck::Verdict::Stopped:
        return StageEnd::EndRun;
    }
    // An output without a file to publish would end "上传完成" having sent
    // nothing, which a pipeline would take for a release.
    const QStringList checked = m_sizes.keys();
    const bool anythingToSend = std::any_of(checked.cbegin(), checked.cend(), [](const QString &path) {
        return path.section(QLatin1Char('/'), -1).contains(QLatin1Char('.'));
    });
    if (!anythingToSend) {
        m_outcome = reportNothingToUpload(m_layout.output, log());
        return StageEnd::EndRun;
    }
    progressSink().beginStage(QStringLiteral("连接发布服务器"));
    // A configured account is the one that may write there, so it connects
    // whether or not the operator's own logon can read the share. Nothing
    // is asked of the server first: a look opens a session under the
    // operator's logon, and Windows then refuses a second account (1219).
    // Asking a share that is out of reach can take the network's time-out,
    // which is why this is file work and not the window's.
    m_needsConnection = !m_share.userName.isEmpty() || !QFileInfo(releaseShareRoot(m_share.server)).isDir();
    return StageEnd::GoOn;
}

void UploadJob::lookUpPassword(const std::function<void(StageEnd)> &done)
{
    // Without an account the operator's own logon is used, and a password
    // looked up for nobody would only be a wrong one.
    if (!m_needsConnection || m_share.userName.isEmpty()) {
        done(StageEnd::GoOn);
        return;
    }
    // The job is the receiver, so an answer that comes after the job has
    // gone is dropped by the store; one that comes after a stop is dropped
    // here, since nothing will connect with it.
    m_credentials.readPassword(releaseCredentialService(), m_share.userName, this,
                               [this, done](std::optional<QString> password) {
                                   if (cancelRequested()) {
                                       if (password)
                                           password->fill(QChar(0));
                                       return;
                                   }
                                   m_password = std::move(password);
                                   done(StageEnd::GoOn);
                               });
}

unsigned long UploadJob::openConnection()
{
    const TransientSecret secret(m_password);
    if (m_password) {
        m_password->fill(QChar(0));
        m_password.reset();
    }
    return m_connection.connect(m_shareName.toStdWString(), m_share.userName.toStdWString(), secret.get());
}

void UploadJob::reportRefusedConnection(unsigned long code)
{
    log().appendLine(QStringLiteral("连接服务器失败"));
    if (code == shareCredentialConflict) {
        // Windows holds one account per server for the whole logon; only
        // the operator can close the other connections, or give the server
        // a name that Windows takes for another server.
        log().appendLine(QStringLiteral("无法以 %1 连接 %2：本机已有以其他账户到这台服务器的连接。请关闭到这台服务器的其他连接（资源管理器中打开的文件夹、映射的驱动器），或在 %3 中改用这台服务器的另一个名称（例如它的 IP 地址）")
                             .arg(m_share.userName, m_shareName, m_share.serverSettingKey));
        return;
    }
    log().appendLine(QStringLiteral("无法连接 %1：%2")
                         .arg(m_shareName, QString::fromUtf8(m_connection.failureText(code).c_str())));
}

void UploadJob::closeConnection()
{
    const unsigned long code = m_connection.disconnect(m_shareName.toStdWString());
    // Left open, the connection holds the account's session until the
    // operator logs off, and the next run's connect may then be refused.
    if (code != 0)
        log().appendLine(QStringLiteral("断开与 %1 的连接失败：%2")
                             .arg(m_shareName, QString::fromUtf8(m_connection.failureText(code).c_str())));
}

bool UploadJob::takeStagingFolder()
{
    m_stagingLock = std::make_unique<StagingLock>(m_layout.lockFile, StagingLock::Work::Upload);
    switch (m_stagingLock->take()) {
    case StagingLock::Outcome::Taken:
        return true;
    case StagingLock::Outcome::HeldByRun:
        log().appendLine(QStringLiteral("上传失败：打包文件夹正在被打包使用，打包结束后再上传：%1").arg(m_stagingFolder));
        break;
    case StagingLock::Outcome::HeldByUpload:
        log().appendLine(QStringLiteral("上传失败：打包文件夹正在被另一个上传读取：%1").arg(m_stagingFolder));
        break;
    case StagingLock::Outcome::Failed:
        log().appendLine(QStringLiteral("上传失败：无法锁定打包文件夹：%1").arg(m_layout.lockFile));
        break;
    }
    m_stagingLock.reset();
    return false;
}

StageEnd UploadJob::publish()
{
    const unsigned long connectionError = m_needsConnection ? openConnection() : 0;
    if (connectionError != 0) {
        reportRefusedConnection(connectionError);
        m_outcome = UploadOutcome::ConnectionRefused;
        return StageEnd::EndRun;
    }
    publishHoldingTheLease();
    // Closed before the verdict, whatever the copy did: the connection is only
    // ever needed for this one copy.
    if (m_needsConnection)
        closeConnection();
    if (m_publication) {
        m_outcome = reportPublication(*m_publication, m_layout.output, m_repositoryPath, log());
        if (m_outcome == UploadOutcome::Uploaded && m_readBack == ReadBack::Damaged)
            m_outcome = UploadOutcome::Incomplete;
        if (m_outcome == UploadOutcome::Uploaded && m_readBack == ReadBack::Stopped) {
            log().appendLine(QStringLiteral("上传已取消"));
            m_outcome = UploadOutcome::Cancelled;
        }
    }
    if (m_outcome == UploadOutcome::Uploaded)
        log().appendLine(QStringLiteral("上传完成"));
    m_reported = true;
    return StageEnd::GoOn;
}

// The share's Updates.xml names the release that customers install now; a
// release older than it would take them back, which is only ever meant
// when the operator says so.
bool UploadJob::refuseOlderRelease()
{
    const QString repositoryBelowOutput = QDir(m_layout.output).relativeFilePath(m_layout.repository);
    const QString onShare = productVersionInRepository(
        joinPath(joinPath(m_repositoryPath, repositoryBelowOutput), QStringLiteral("Updates.xml")));
    if (onShare.isEmpty() || m_version.isEmpty() || compareReleaseVersions(m_version, onShare) >= 0)
        return false;
    if (m_options.allowOlder) {
        log().appendLine(QStringLiteral("要上传的 %1 比发布服务器上的 %2 旧，按要求仍然上传").arg(m_version, onShare));
        return false;
    }
    log().appendLine(QStringLiteral("上传失败：要上传的 %1 比发布服务器上的 %2 旧").arg(m_version, onShare));
    m_olderRelease = {m_version, onShare};
    m_outcome = UploadOutcome::OlderThanShare;
    return true;
}

void UploadJob::publishHoldingTheLease()
{
    // The lease lives in the release folder, which the first upload makes.
    if (!QDir().mkpath(m_repositoryPath)) {
        PublicationReport noFolder;
        noFolder.sourceFound = true;
        m_publication = noFolder;
        return;
    }
    ShareLease lease(m_repositoryPath, leaseHolderOfThisProcess(m_version, QDateTime::currentDateTimeUtc()));
    const ShareLease::Taking taking = lease.take(QDateTime::currentDateTimeUtc());
    if (!reportLease(taking, lease.path(), log())) {
        m_outcome = taking.outcome == ShareLease::Taking::Outcome::Held ? UploadOutcome::ShareBusy
                                                                        : UploadOutcome::Incomplete;
        return;
    }
    removeUploadLeftovers(m_repositoryPath, log());
    if (refuseOlderRelease())
        return;

    // Renewed from the worker, between the pieces it writes: as long as it
    // writes, the lease says so.
    const Cancellation &stop = cancellation();
    QElapsedTimer sinceRenewal;
    sinceRenewal.start();
    bool leaseLost = false;
    const std::function<bool()> stopRequested = [&] {
        if (!leaseLost && sinceRenewal.elapsed() >= ShareLease::renewalSeconds * 1000) {
            sinceRenewal.restart();
            if (!lease.renew(QDateTime::currentDateTimeUtc())) {
                leaseLost = true;
                log().appendLine(QStringLiteral("上传失败：上传锁 %1 已被另一个上传接管，本次上传已停止").arg(lease.path()));
            }
        }
        return leaseLost || stop.isRequested();
    };
    const QStringList everyFileWithADot{QStringLiteral("*.*")};
    ProgressSink &progress = progressSink();
    progress.beginStage(QStringLiteral("上传"));
    progress.setStageTotal(treeBytes(m_layout.output, everyFileWithADot, QString(), stopRequested));
    const PublicationReport report = publishTree(m_layout.output, m_repositoryPath, everyFileWithADot, log(),
                                                 stopRequested, m_expected, progress.advancer(),
                                                 m_options.verifyArchives);
    if (leaseLost) {
        m_outcome = UploadOutcome::Incomplete;
        return;
    }
    m_publication = report;
    if (report.stopped || report.filesFailed > 0 || report.foldersSkipped > 0)
        return;
    // The share is judged as a customer's installer finds it, not by what
    // the copies said.
    const QString repositoryBelowOutput = QDir(m_layout.output).relativeFilePath(m_layout.repository);
    if (!m_sizes.contains(repositoryBelowOutput + QStringLiteral("/Updates.xml")))
        return;
    QHash<QString, qint64> uploadedSizes;
    const QString prefix = repositoryBelowOutput + QLatin1Char('/');
    for (auto file = m_sizes.cbegin(); file != m_sizes.cend(); ++file) {
        if (file.key().startsWith(prefix))
            uploadedSizes.insert(file.key().mid(prefix.size()), file.value());
    }
    m_readBack = readBackRepository(joinPath(m_repositoryPath, repositoryBelowOutput), uploadedSizes,
                                    m_options.verifyArchives, log(), stopRequested);
    if (leaseLost) {
        m_publication.reset();
        m_outcome = UploadOutcome::Incomplete;
    }
}

void UploadJob::conclude()
{
    // Stopped before the first file, the upload still owes its one line.
    if (cancelRequested() && !m_reported) {
        log().appendLine(QStringLiteral("上传已取消"));
        m_outcome = UploadOutcome::Cancelled;
    }
    // Let go before the end is told, so that a run started on hearing it
    // finds the staging folder free.
    m_stagingLock.reset();
    const UploadOutcome outcome = m_outcome;
    finishAfterLines([this, outcome] { emit finished(outcome); });
}
