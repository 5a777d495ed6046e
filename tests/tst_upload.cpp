#include "app/MainWindow.h"
#include "publish/ReleaseUpload.h"
#include "support/CollectingLog.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeShareConnection.h"
#include "support/FileTree.h"
#include "tools/LogConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

// A release server whose share resolves to a local folder: "//" in front of
// an absolute Linux path is still that path.
struct ShareWorld
{
    ShareWorld()
        : server(root.path() + QStringLiteral("/host"))
        , shareRoot(server + QStringLiteral("/download"))
        , repository(shareRoot + QStringLiteral("/repository"))
        , remoteRepository(QStringLiteral("//") + server + QStringLiteral("/download/repository"))
        , staging(root.path() + QStringLiteral("/staging"))
        , output(staging + QStringLiteral("/output"))
    {
        QDir().mkpath(server);
    }

    // The share exists, but only a connection brings it within reach.
    void hideShareBehind(FakeShareConnection &connection)
    {
        const QString unmounted = root.path() + QStringLiteral("/unmounted");
        QDir().mkpath(unmounted);
        connection.mountOnConnect(unmounted, shareRoot);
    }
    QString unmountedRepository() const { return root.path() + QStringLiteral("/unmounted/repository"); }

    ReleaseShare share(const QString &user = QString()) const
    {
        return {server, QStringLiteral("publish/server"), user};
    }

    QString copyLine(const QString &relativePath, int result = 1) const
    {
        return QStringLiteral("copy %1/%2 %3").arg(output, relativePath).arg(result);
    }

    QTemporaryDir root;
    const QString server;
    const QString shareRoot;
    const QString repository;
    const QString remoteRepository;
    const QString staging;
    const QString output;
};

} // namespace

class UploadTest : public QObject
{
    Q_OBJECT

private slots:
    void reachableShareReceivesTheOutputWithoutAConnection();
    void unreachableShareIsUploadedInsideAConnection();
    void refusedConnectionLogsOneLineAndCopiesNothing();
    void secondUploadReplacesFilesAndKeepsOnesNoLongerInTheOutput();
    void filesWithoutADotAndHiddenEntriesStayBehind();
    void missingOutputIsReportedBeforeTheShareIsTouched_data();
    void missingOutputIsReportedBeforeTheShareIsTouched();
    void incompleteUploadIsNotCalledComplete_data();
    void incompleteUploadIsNotCalledComplete();
    void unsetServerNamesItsSettingAndTouchesNothing();

    void windowUploadsTheStagingFolderShownAtTheClick();
    void windowDisablesBothButtonsWhileUploading();
};

void UploadTest::reachableShareReceivesTheOutputWithoutAConnection()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_online_V1.5.2.exe"), "online");
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_offline_V1.5.2.exe"), "offline");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "updates");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Starlingcraft/1.0.0content.7z"), "payload");

    CollectingLog log;
    FakeShareConnection connection(true, &log);
    FakeCredentialStore credentials;
    const UploadOutcome outcome =
        uploadRelease(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::Uploaded);
    QCOMPARE(log.lines, QStringList({
                            world.copyLine(QStringLiteral("Starlingcraft_offline_V1.5.2.exe")),
                            world.copyLine(QStringLiteral("Starlingcraft_online_V1.5.2.exe")),
                            world.copyLine(QStringLiteral("repository/Updates.xml")),
                            world.copyLine(QStringLiteral("repository/Starlingcraft/1.0.0content.7z")),
                            QStringLiteral("上传完成"),
                        }));
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(connection.disconnects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());

    // Installers directly in the share's repository folder, the online
    // repository in a folder of its own below it.
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/Starlingcraft_online_V1.5.2.exe")), QByteArray("online"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/Starlingcraft_offline_V1.5.2.exe")), QByteArray("offline"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml")), QByteArray("updates"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Starlingcraft/1.0.0content.7z")),
             QByteArray("payload"));
}

void UploadTest::unreachableShareIsUploadedInsideAConnection()
{
    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_online_V1.5.2.exe"), "online");

    CollectingLog log;
    FakeShareConnection connection(true, &log);
    world.hideShareBehind(connection);
    FakeCredentialStore credentials;
    credentials.store(QStringLiteral("Starlingcraft release share"), QStringLiteral("builder"),
                      QStringLiteral("s3cret"));
    const UploadOutcome outcome =
        uploadRelease(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::Uploaded);
    QCOMPARE(log.lines, QStringList({
                            QStringLiteral("connect ") + world.remoteRepository,
                            world.copyLine(QStringLiteral("Starlingcraft_online_V1.5.2.exe")),
                            QStringLiteral("disconnect ") + world.remoteRepository,
                            QStringLiteral("上传完成"),
                        }));
    QCOMPARE(connection.connects.size(), 1);
    QCOMPARE(connection.connects.at(0).remoteName, world.remoteRepository);
    QCOMPARE(connection.connects.at(0).userName, QStringLiteral("builder"));
    QCOMPARE(connection.connects.at(0).password, std::optional<QString>(QStringLiteral("s3cret")));
    QCOMPARE(FileTree::readFile(world.unmountedRepository() + QStringLiteral("/Starlingcraft_online_V1.5.2.exe")),
             QByteArray("online"));
    QVERIFY2(!QFileInfo::exists(world.shareRoot), "the connection is closed after the copy");
}

void UploadTest::refusedConnectionLogsOneLineAndCopiesNothing()
{
    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_online_V1.5.2.exe"));

    CollectingLog log;
    FakeShareConnection connection(false);
    FakeCredentialStore credentials;
    const UploadOutcome outcome =
        uploadRelease(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::ConnectionRefused);
    QCOMPARE(log.lines, QStringList{QStringLiteral("连接服务器失败")});
    QCOMPARE(connection.connects.size(), 1);
    QVERIFY(connection.disconnects.isEmpty());
    QVERIFY(!QFileInfo::exists(world.shareRoot));
}

void UploadTest::secondUploadReplacesFilesAndKeepsOnesNoLongerInTheOutput()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "first build");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "first updates");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/old.7z"), "old payload");
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    {
        CollectingLog log;
        QCOMPARE(uploadRelease(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
    }

    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "second");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "second updates");
    QVERIFY(QFile::remove(world.output + QStringLiteral("/repository/old.7z")));
    CollectingLog log;
    QCOMPARE(uploadRelease(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    QCOMPARE(log.lines, QStringList({
                            world.copyLine(QStringLiteral("setup.exe")),
                            world.copyLine(QStringLiteral("repository/Updates.xml")),
                            QStringLiteral("上传完成"),
                        }));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/setup.exe")), QByteArray("second"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml")), QByteArray("second updates"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/old.7z")), QByteArray("old payload"));
}

void UploadTest::filesWithoutADotAndHiddenEntriesStayBehind()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));
    FileTree::writeFileAt(world.output + QStringLiteral("/LICENSE"));
    FileTree::writeFileAt(world.output + QStringLiteral("/.upload-notes.txt"));
    FileTree::writeFileAt(world.output + QStringLiteral("/.cache/index.json"));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(uploadRelease(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    QCOMPARE(log.lines, QStringList({world.copyLine(QStringLiteral("setup.exe")), QStringLiteral("上传完成")}));
    QCOMPARE(QDir(world.repository).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("setup.exe")});
}

void UploadTest::missingOutputIsReportedBeforeTheShareIsTouched_data()
{
    QTest::addColumn<bool>("shareReachable");
    QTest::newRow("share reachable") << true;
    QTest::newRow("share behind a connection") << false;
}

void UploadTest::missingOutputIsReportedBeforeTheShareIsTouched()
{
    QFETCH(bool, shareReachable);
    ShareWorld world;
    QDir().mkpath(world.staging);
    if (shareReachable)
        QDir().mkpath(world.shareRoot);

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    const UploadOutcome outcome =
        uploadRelease(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::NothingToUpload);
    QCOMPARE(log.lines, QStringList{QStringLiteral("上传失败：没有可上传的文件 ") + world.output});
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());
    QVERIFY(!QFileInfo::exists(world.repository));
}

void UploadTest::incompleteUploadIsNotCalledComplete_data()
{
    // Running as root, permissions stop nothing; something of the wrong kind
    // standing on the share is what blocks a copy.
    QTest::addColumn<bool>("throughConnection");
    QTest::addColumn<QString>("folderOnShare");  // relative to the share root
    QTest::addColumn<QString>("fileOnShare");
    QTest::addColumn<QStringList>("expectedLines");  // {output} and {repository} stand for the paths

    QTest::newRow("a folder where a file goes")
        << false << QStringLiteral("repository/setup.exe") << QString()
        << QStringList{QStringLiteral("copy {output}/notes.txt 1"), QStringLiteral("copy {output}/setup.exe 0"),
                       QStringLiteral("copy {output}/repository/Updates.xml 1"),
                       QStringLiteral("上传失败：1 个文件未能上传")};
    QTest::newRow("a folder where a file goes, behind a connection")
        << true << QStringLiteral("repository/setup.exe") << QString()
        << QStringList{QStringLiteral("connect {repository}"), QStringLiteral("copy {output}/notes.txt 1"),
                       QStringLiteral("copy {output}/setup.exe 0"),
                       QStringLiteral("copy {output}/repository/Updates.xml 1"),
                       QStringLiteral("disconnect {repository}"), QStringLiteral("上传失败：1 个文件未能上传")};
    QTest::newRow("a file where a sub-folder goes")
        << false << QString() << QStringLiteral("repository/repository")
        << QStringList{QStringLiteral("copy {output}/notes.txt 1"), QStringLiteral("copy {output}/setup.exe 1"),
                       QStringLiteral("上传失败：1 个文件夹未能创建，其中的文件未上传")};
    QTest::newRow("a file where the repository folder goes")
        << false << QString() << QStringLiteral("repository")
        << QStringList{QStringLiteral("上传失败：无法创建文件夹 {repository}")};
}

void UploadTest::incompleteUploadIsNotCalledComplete()
{
    QFETCH(bool, throughConnection);
    QFETCH(QString, folderOnShare);
    QFETCH(QString, fileOnShare);
    QFETCH(QStringList, expectedLines);

    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));
    FileTree::writeFileAt(world.output + QStringLiteral("/notes.txt"));
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"));
    CollectingLog log;
    FakeShareConnection connection(true, &log);
    QString shareFolder = world.shareRoot;
    if (throughConnection) {
        world.hideShareBehind(connection);
        shareFolder = world.root.path() + QStringLiteral("/unmounted");
    }
    QDir().mkpath(shareFolder);
    if (!folderOnShare.isEmpty())
        QVERIFY(QDir().mkpath(shareFolder + QLatin1Char('/') + folderOnShare));
    if (!fileOnShare.isEmpty())
        FileTree::writeFileAt(shareFolder + QLatin1Char('/') + fileOnShare);

    FakeCredentialStore credentials;
    const UploadOutcome outcome = uploadRelease(world.staging, world.share(), connection, credentials, log);

    for (QString &line : expectedLines) {
        line.replace(QStringLiteral("{output}"), world.output);
        line.replace(QStringLiteral("{repository}"), world.remoteRepository);
    }
    QCOMPARE(log.lines, expectedLines);
    QCOMPARE(outcome, UploadOutcome::Incomplete);
}

void UploadTest::unsetServerNamesItsSettingAndTouchesNothing()
{
    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    const ReleaseShare unset{QString(), QStringLiteral("publish/server"), QStringLiteral("builder")};
    const UploadOutcome outcome = uploadRelease(world.staging, unset, connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::NotConfigured);
    QCOMPARE(log.lines, QStringList{QStringLiteral("未设置发布服务器，请在settings.ini中设置publish/server")});
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());
}

namespace {

// The window, started in a working folder of the test's own whose
// settings.ini names a local folder as the release server.
class WindowWorld
{
public:
    explicit WindowWorld(const ShareWorld &share)
        : m_previousFolder(QDir::currentPath())
    {
        QDir::setCurrent(share.root.path());
        QSettings settings(QStringLiteral("settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("folder/package"), share.staging);
        settings.setValue(QStringLiteral("publish/server"), share.server);
        settings.sync();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
    }
    ~WindowWorld()
    {
        m_window.reset();
        QDir::setCurrent(m_previousFolder);
    }

    MainWindow &window() { return *m_window; }

    template<typename Widget>
    Widget *find(const char *name)
    {
        return m_window->findChild<Widget *>(QLatin1String(name));
    }

    QString console() { return LogConsole::attachedTo(find<QTextBrowser>("textBrowser"))->text(); }

private:
    const QString m_previousFolder;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace

void UploadTest::windowUploadsTheStagingFolderShownAtTheClick()
{
    ShareWorld share;
    QDir().mkpath(share.shareRoot);
    FileTree::writeFileAt(share.output + QStringLiteral("/from-saved-folder.exe"));
    const QString picked = share.root.path() + QStringLiteral("/picked");
    FileTree::writeFileAt(picked + QStringLiteral("/output/from-picked-folder.exe"));

    WindowWorld world(share);
    auto *upload = world.find<QPushButton>("pb_upload");
    QCOMPARE(world.find<QLineEdit>("le1")->text(), share.staging);
    world.find<QLineEdit>("le1")->setText(picked);
    upload->setEnabled(true);
    QTest::mouseClick(upload, Qt::LeftButton);

    QVERIFY(QFileInfo::exists(share.repository + QStringLiteral("/from-picked-folder.exe")));
    QVERIFY(!QFileInfo::exists(share.repository + QStringLiteral("/from-saved-folder.exe")));
    QVERIFY(world.console().endsWith(QStringLiteral("copy %1/output/from-picked-folder.exe 1\n上传完成").arg(picked)));
}

void UploadTest::windowDisablesBothButtonsWhileUploading()
{
    ShareWorld share;
    QDir().mkpath(share.shareRoot);
    FileTree::writeFileAt(share.output + QStringLiteral("/setup.exe"));

    WindowWorld world(share);
    auto *package = world.find<QPushButton>("pb_package");
    auto *upload = world.find<QPushButton>("pb_upload");
    upload->setEnabled(true);

    // Delivered by the event processing of the copy, that is while the
    // upload runs.
    bool seen = false;
    bool packageEnabledDuring = true;
    bool uploadEnabledDuring = true;
    QMetaObject::invokeMethod(
        &world.window(),
        [&] {
            seen = true;
            packageEnabledDuring = package->isEnabled();
            uploadEnabledDuring = upload->isEnabled();
        },
        Qt::QueuedConnection);
    QTest::mouseClick(upload, Qt::LeftButton);

    QVERIFY2(seen, "the upload processed events");
    QVERIFY(!packageEnabledDuring);
    QVERIFY(!uploadEnabledDuring);
    QVERIFY(package->isEnabled());
    QVERIFY(upload->isEnabled());
    QVERIFY(world.console().endsWith(QStringLiteral("上传完成")));
}

QTEST_MAIN(UploadTest)
#include "tst_upload.moc"
