/*
 * Uploads small releases to a share that is really a local folder and checks the log, the outcome
 * and the files left there. ShareWorld supplies the folders and names. A test fills the output
 * folder, calls recordCompleteRun so that the upload accepts it, and then uses runUpload, an
 * UploadJob or the main window; output changed after the record is refused. The fake connection
 * and credential store remember their calls, which shows when neither was asked. Smaller tests
 * cover upload order, publishing one file, versions, the lease and the read-back.
 */
#include "app/MainWindow.h"
#include "publish/FilePublishing.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"
#include "publish/ShareName.h"
#include "tools/NetworkErrorNames.h"
#include "publish/ReleaseVersion.h"
#include "publish/ShareLease.h"
#include "publish/ShareReadBack.h"
#include "tools/SystemErrorText.h"
#include "support/UploadRun.h"
#include "publish/UploadOrder.h"
#include "support/CollectingLog.h"
#include "support/CompleteRun.h"
#include "packaging/PackagingJob.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "settings/AppSettings.h"
#include "support/FileTimes.h"
#include "support/RepositoryFixture.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"
#include "support/SmallShare.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeShareConnection.h"
#include "support/FileTree.h"
#include "support/LocalShare.h"
#include "support/WindowWork.h"
#include "tools/LogConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// A release server whose share resolves to the local folder host/.
struct ShareWorld
{
    // Members are constructed in the order of their declaration below, whatever the order in this
    // list. Several build on earlier ones: host needs root, remoteRepository needs server,
    // shareName needs remoteRepository. Moving a declaration could let one of them read a member
    // that does not exist yet.
    ShareWorld()
        : host(root.path() + QStringLiteral("/host"))
        , server(localShareServer(host))
        , shareRoot(host + QStringLiteral("/download"))
        , repository(shareRoot + QStringLiteral("/repository"))
        , remoteRepository(QStringLiteral("//") + server + QStringLiteral("/download/repository"))
        , shareName(QString::fromStdWString(shareRootName(remoteRepository.toStdWString())))
        , staging(root.path() + QStringLiteral("/staging"))
        , output(staging + QStringLiteral("/output"))
    {
        // Makes only the host folder. The share's own folder, download, is left to the test,
        // because its presence is what makes the share reachable without a connection.
        QDir().mkpath(host);
    }

    // The share exists, but only a connection brings it within reach.
    void hideShareBehind(FakeShareConnection &connection)
    {
        // The files live under unmounted until the connection is made and are found there again
        // after it is closed. A test that uses this must not create shareRoot itself, or the share
        // would be within reach from the start.
        const QString unmounted = root.path() + QStringLiteral("/unmounted");
        QDir().mkpath(unmounted);
        connection.mountOnConnect(unmounted, shareRoot);
    }
    // Where a test finds the uploaded files once the connection is closed and shareRoot is gone
    // again.
    QString unmountedRepository() const { return root.path() + QStringLiteral("/unmounted/repository"); }

    // The middle value is the settings key that the message about an unset server names. Without a
    // user no password is looked up; a connection is then made only if the share cannot be reached
    // otherwise.
    ReleaseShare share(const QString &user = QString()) const
    {
        return {server, QStringLiteral("publish/server"), user};
    }

    // The line names the local source file, not its place on the share. The number at its end is 1
    // for a file that arrived and 0 for one that did not; a file left alone ends in "unchanged"
    // and is not built by this helper.
    QString copyLine(const QString &relativePath, int result = 1) const
    {
        return QStringLiteral("copy %1/%2 %3").arg(output, relativePath).arg(result);
    }

    // Declared first because the paths below start from it. It is also destroyed last, which
    // removes the whole local server together with the staging folder.
    QTemporaryDir root;
    const QString host;
    const QString server;
    const QString shareRoot;
    const QString repository;
    const QString remoteRepository;
    const QString shareName;  // as the connection is asked for it
    const QString staging;
    const QString output;
};

// Temporary copies still lying on the share under the upload's temporary
// name.
QStringList leftoverTemporaries(const QString &shareFolder)
{
    // The pattern is tied to the end of the path. A folder named x.uploading that a test puts in
    // the way holds a file such as keep.txt, so its path ends differently and is not taken for a
    // leftover.
    return FileTree::filesBelow(shareFolder).filter(QRegularExpression(QStringLiteral("\\.uploading$")));
}

} // namespace

// Makes the enum usable as a data column that QFETCH reads back. It has to stand outside any
// namespace and ahead of the first addColumn with this type.
Q_DECLARE_METATYPE(PublishResult)

class UploadTest : public QObject
{
    Q_OBJECT

private slots:
    // The tests from here to the read-back work without a window and call the upload or one of its
    // parts directly. A slot ending in _data fills the rows of its namesake.
    void repositoryMetadataComesLastInUploadOrder_data();
    void repositoryMetadataComesLastInUploadOrder();
    void publishedFileAppearsUnderItsNameOnlyWhenComplete_data();
    void publishedFileAppearsUnderItsNameOnlyWhenComplete();

    void reachableShareReceivesTheOutputWithoutAConnection();
    void configuredAccountConnectsForTheUpload_data();
    void configuredAccountConnectsForTheUpload();
    void refusedConnectionSaysWhyAndCopiesNothing_data();
    void refusedConnectionSaysWhyAndCopiesNothing();
    void connectionLeftOpenIsReported();
    void shareIsNamedAsItsNetworkProviderKnowsIt_data();
    void shareIsNamedAsItsNetworkProviderKnowsIt();
    void networkCodesWithoutSystemTextHaveTheirNames_data();
    void networkCodesWithoutSystemTextHaveTheirNames();
    void secondUploadReplacesFilesAndKeepsOnesNoLongerInTheOutput();
    void readOnlyMarksNeverBlockReplacingWhatWasUploaded_data();
    void readOnlyMarksNeverBlockReplacingWhatWasUploaded();
    void filesWithoutADotAndHiddenEntriesStayBehind();
    void missingOutputIsReportedBeforeTheShareIsTouched_data();
    void missingOutputIsReportedBeforeTheShareIsTouched();
    void incompleteUploadIsNotCalledComplete_data();
    void incompleteUploadIsNotCalledComplete();
    void unsetServerNamesItsSettingAndTouchesNothing();
    void failedFileLeavesThePreviousUpdatesXmlOnTheShare_data();
    void failedFileLeavesThePreviousUpdatesXmlOnTheShare();
    void readerOfTheShareNeverFindsAHalfDoneRelease();
    void linkBackUpInTheOutputIsUploadedOnce();
    void replacementsComeAfterNewNamesAndBeforeTheMetadata_data();
    void replacementsComeAfterNewNamesAndBeforeTheMetadata();
    void outputNotLeftByACompleteRunIsRefused_data();
    void outputNotLeftByACompleteRunIsRefused();
    void unchangedFilesAreNotWrittenAgain();
    void failureAfterASameNameReplacementSaysTheShareMayNoLongerMatch();
    void failureAmongNewNamesHoldsTheReplacementsBack();
    void stopDuringThePasswordLookUpEndsAtOnceAndDropsTheLateAnswer();
    void uploadGoneDuringThePasswordLookUpIsNeverAnswered();
    void archiveUnlikeItsStatedSha1IsNeverPutInPlace_data();
    void archiveUnlikeItsStatedSha1IsNeverPutInPlace();
    void versionsCompareAsNumbersPartByPart_data();
    void versionsCompareAsNumbersPartByPart();
    void leaseIsTakenOnlyFromAnUploadThatStoppedRenewing_data();
    void leaseIsTakenOnlyFromAnUploadThatStoppedRenewing();
    void renewalNoticesTheLeaseWasTakenOver();
    void leftoversOfCutOffUploadsAreSweptFirst();
    void verifyRewritesAnArchiveDamagedWithoutChangingItsSize_data();
    void verifyRewritesAnArchiveDamagedWithoutChangingItsSize();
    void readBackNamesEveryArchiveNotAsStated_data();
    void readBackNamesEveryArchiveNotAsStated();

    // From here on the upload is started through MainWindow and its buttons, so these tests also
    // depend on settings.ini and, in some cases, on the working folder.
    void windowUploadsTheStagingFolderShownAtTheClick();
    void windowDisablesBothButtonsWhileUploading();
    void closingTheWindowDuringAnUploadAsksFirst_data();
    void closingTheWindowDuringAnUploadAsksFirst();
    void windowRefusesAnOutputChangedAfterItsRun();
    void windowUploadsAnUnchangedReleaseOnlyOnce();
    void windowRefusesTheOutputOfACancelledRun();
    void windowRefusesARepositoryWithAnEmptyArchive();
    void windowSaysWhenAFullShareLeftItsUpdateInformationBehind();
    void windowAsksBeforeUploadingAnOlderRelease_data();
    void windowAsksBeforeUploadingAnOlderRelease();
};

// The expected order has three groups: ordinary files, then metadata archives that lie beside an
// Updates.xml, then Updates.xml itself. A customer's installer starts from Updates.xml, so
// whatever it refers to has to be on the share before it changes.
void UploadTest::repositoryMetadataComesLastInUploadOrder_data()
{
    QTest::addColumn<QStringList>("treeOrder");
    QTest::addColumn<QStringList>("uploadOrder");

    QTest::newRow("installers only, as listed")
        << QStringList{"Starlingcraft_offline.exe", "Starlingcraft_online.exe"}
        << QStringList{"Starlingcraft_offline.exe", "Starlingcraft_online.exe"};
    QTest::newRow("component archives, then the metadata archive, then Updates.xml")
        << QStringList{"Starlingcraft_online.exe", "repository/2026-12-16-1200_meta.7z", "repository/Updates.xml",
                       "repository/Starlingcraft/1.5.2content.7z", "repository/Starlingcraft/1.5.2meta.7z"}
        << QStringList{"Starlingcraft_online.exe", "repository/Starlingcraft/1.5.2content.7z",
                       "repository/Starlingcraft/1.5.2meta.7z", "repository/2026-12-16-1200_meta.7z",
                       "repository/Updates.xml"};
    // notes_meta.7z lies in the output itself and old_meta.7z in a component's folder, neither
    // beside an Updates.xml. The ending of the name alone does not move a file back.
    QTest::newRow("a metadata archive away from any Updates.xml is an ordinary file")
        << QStringList{"notes_meta.7z", "repository/Updates.xml", "repository/Starlingcraft/old_meta.7z"}
        << QStringList{"notes_meta.7z", "repository/Starlingcraft/old_meta.7z", "repository/Updates.xml"};
    // The names are recognised in any letter case, but the result keeps them as they were written.
    QTest::newRow("letter case ignored, as on the share")
        << QStringList{"repository/A_META.7Z", "repository/b.7z", "repository/updates.XML"}
        << QStringList{"repository/b.7z", "repository/A_META.7Z", "repository/updates.XML"};
    // The folder part of these paths is empty, which must still count as a folder that Updates.xml
    // and x_meta.7z have in common.
    QTest::newRow("the output itself a repository")
        << QStringList{"setup.exe", "Updates.xml", "x_meta.7z"}
        << QStringList{"setup.exe", "x_meta.7z", "Updates.xml"};
    QTest::newRow("two repositories: every archive before any metadata")
        << QStringList{"one/a_meta.7z", "one/Updates.xml", "one/c/p.7z", "two/b_meta.7z", "two/q.7z",
                       "two/Updates.xml"}
        << QStringList{"one/c/p.7z", "two/q.7z", "one/a_meta.7z", "two/b_meta.7z", "one/Updates.xml",
                       "two/Updates.xml"};
}

// Calls orderForUpload without its second argument, so no file counts as replacing one on the
// share. The test with replacements further down covers the other form.
void UploadTest::repositoryMetadataComesLastInUploadOrder()
{
    QFETCH(QStringList, treeOrder);
    QFETCH(QStringList, uploadOrder);

    QCOMPARE(orderForUpload(treeOrder).all(), uploadOrder);
}

namespace {

// What a reader finds at a path: nothing (a null array), a folder, or a
// file's bytes.
QByteArray whatStandsAt(const QString &path)
{
    // Qt compares a null array and an empty one as equal, so an empty file and no file would look
    // alike to QCOMPARE. The content used with this function is therefore not empty.
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    if (info.isDir())
        return QByteArray("<folder>");
    return FileTree::readFile(path);
}

} // namespace

// Rows combine what stands at the target beforehand with the way the writing ends. The result also
// decides what has to be there afterwards: the new bytes for Published, otherwise the same as
// before.
void UploadTest::publishedFileAppearsUnderItsNameOnlyWhenComplete_data()
{
    QTest::addColumn<QByteArray>("oldContent");  // null: nothing there
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<bool>("staleTemporary");
    QTest::addColumn<QString>("write");  // complete, short or refused
    QTest::addColumn<PublishResult>("result");

    QTest::newRow("new file") << QByteArray() << false << false << "complete" << PublishResult::Published;
    QTest::newRow("replaces the old file") << QByteArray("old") << false << false << "complete"
                                           << PublishResult::Published;
    // The writer below opens its file with NewOnly and fails if one exists. The row can only
    // succeed if the old temporary copy is removed before the writing starts.
    QTest::newRow("temporary left by an interrupted upload")
        << QByteArray("old") << false << true << "complete" << PublishResult::Published;
    // The writer stops after half the bytes and reports the failure itself, so this is the case
    // where its return value decides.
    QTest::newRow("write fails halfway") << QByteArray("old") << false << false << "refused"
                                         << PublishResult::NotWritten;
    // The writer claims success with half the bytes missing. Only comparing the size of the copy
    // with that of the source reveals it.
    QTest::newRow("write arrives short") << QByteArray("old") << false << false << "short"
                                         << PublishResult::SizeDiffers;
    QTest::newRow("short write where nothing was") << QByteArray() << false << false << "short"
                                                   << PublishResult::SizeDiffers;
    // The copy itself succeeds under the temporary name. The last step fails, because a file
    // cannot take the name of a folder that has something in it.
    QTest::newRow("a folder in the way") << QByteArray() << true << false << "complete"
                                         << PublishResult::NotMovedIntoPlace;
}

// Passes publishFile a writer of its own, which gives the test a moment in the middle of the copy
// at which it can look at the target.
void UploadTest::publishedFileAppearsUnderItsNameOnlyWhenComplete()
{
    QFETCH(QByteArray, oldContent);
    QFETCH(bool, folderInTheWay);
    QFETCH(bool, staleTemporary);
    QFETCH(QString, write);
    QFETCH(PublishResult, result);

    QTemporaryDir root;
    const QByteArray newContent(64 * 1024, 'n');
    const QString source = root.path() + QStringLiteral("/output/setup.exe");
    const QString target = root.path() + QStringLiteral("/share/setup.exe");
    FileTree::writeFileAt(source, newContent);
    // In the row where nothing stands at the target, no other line makes the share's folder.
    QDir().mkpath(root.path() + QStringLiteral("/share"));
    // Asks isNull and not isEmpty, since the null array is the row's sign for a target that does
    // not exist.
    if (!oldContent.isNull())
        FileTree::writeFileAt(target, oldContent);
    // Writing a file below the target's own path turns that path into a folder, and one that is
    // not empty.
    if (folderInTheWay)
        FileTree::writeFileAt(target + QStringLiteral("/inside.txt"));
    if (staleTemporary)
        FileTree::writeFileAt(temporaryUploadPath(target), "half of an earlier upload");
    // Taken once the share is set up and before publishing starts; both the look halfway and the
    // state after a failure are compared with it.
    const QByteArray before = whatStandsAt(target);

    // Writes half, looks at the real name the way a reader would, then
    // finishes as the row says.
    QByteArray seenHalfway = "<not looked>";
    const FileWriter writer = [&](const QString &from, const QString &to) {
        const QByteArray content = FileTree::readFile(from);
        QFile file(to);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.write(content.left(content.size() / 2));
        // Without the flush the first half could still sit in QFile's buffer, and the look at the
        // target would come before anything reached the disk.
        file.flush();
        // Looks at the published name and not at the file being written: a reader of the share
        // must find the old state while the new bytes arrive.
        seenHalfway = whatStandsAt(target);
        if (write == QLatin1String("refused"))
            return false;
        if (write == QLatin1String("complete"))
            file.write(content.mid(content.size() / 2));
        return true;
    };

    QCOMPARE(publishFile(source, target, writer), result);

    // seenHalfway starts with a text that no row expects, so this also fails if publishFile never
    // called the writer.
    QCOMPARE(seenHalfway, before);
    QCOMPARE(whatStandsAt(target), result == PublishResult::Published ? newContent : before);
    // The temporary copy has to be gone after a failure as well as after a success, for otherwise
    // it would take up room on the share.
    QVERIFY(!QFileInfo::exists(temporaryUploadPath(target)));
    QCOMPARE(FileTree::readFile(source), newContent);
}

// The share's folder exists and no user is given, which are the two conditions for an upload that
// needs neither a connection nor a password.
void UploadTest::reachableShareReceivesTheOutputWithoutAConnection()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_online_V1.5.2.exe"), "online");
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_offline_V1.5.2.exe"), "offline");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "<Updates>updates</Updates>");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/2026-12-16_meta.7z"), "metadata");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Starlingcraft/1.0.0content.7z"), "payload");
    // Has to come after the last file is written. The upload compares output with this record and
    // refuses it when a file was added, changed or removed since.
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(true, &log);
    FakeCredentialStore credentials;
    const UploadOutcome outcome = runUpload(world.staging, world.share(), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::Uploaded);
    // The installers come in the order of their names, although the online one was written first.
    // The component archive, the metadata archive and Updates.xml then follow as the upload order
    // demands.
    QCOMPARE(log.lines, QStringList({
                            world.copyLine(QStringLiteral("Starlingcraft_offline_V1.5.2.exe")),
                            world.copyLine(QStringLiteral("Starlingcraft_online_V1.5.2.exe")),
                            world.copyLine(QStringLiteral("repository/Starlingcraft/1.0.0content.7z")),
                            world.copyLine(QStringLiteral("repository/2026-12-16_meta.7z")),
                            world.copyLine(QStringLiteral("repository/Updates.xml")),
                            QStringLiteral("上传完成"),
                        }));
    // The fakes remember their calls, so the empty lists prove that a reachable share without an
    // account is used as it is.
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(connection.disconnects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());

    // Installers directly in the share's repository folder, the online
    // repository in a folder of its own below it.
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/Starlingcraft_online_V1.5.2.exe")), QByteArray("online"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/Starlingcraft_offline_V1.5.2.exe")), QByteArray("offline"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml")), QByteArray("<Updates>updates</Updates>"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Starlingcraft/1.0.0content.7z")),
             QByteArray("payload"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/2026-12-16_meta.7z")),
             QByteArray("metadata"));
    // Searches the whole share, so a temporary copy in one of the sub-folders would be found as
    // well.
    QCOMPARE(leftoverTemporaries(world.shareRoot), QStringList());
}

void UploadTest::configuredAccountConnectsForTheUpload_data()
{
    QTest::addColumn<bool>("reachableWithoutIt");

    QTest::newRow("a share reached only through the connection") << false;
    // The operator's own logon can read the share, but only the account may
    // write there.
    QTest::newRow("a share the operator's logon reaches as well") << true;
}

// A configured user makes the upload connect in both rows. Being able to reach the share is no
// reason to skip it, as the second row shows.
void UploadTest::configuredAccountConnectsForTheUpload()
{
    QFETCH(bool, reachableWithoutIt);

    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "setup");
    QVERIFY(recordCompleteRun(world.staging));
    CollectingLog log;
    FakeShareConnection connection(true, &log);
    // The rows differ only in where the files lie: in a share folder that stands there already, or
    // in one that the connection brings and takes away again.
    if (reachableWithoutIt)
        QDir().mkpath(world.shareRoot);
    else
        world.hideShareBehind(connection);
    FakeCredentialStore credentials;
    // The password is stored under the name and the account by which the upload asks for it. With
    // another name here the look-up would come back without it, and the check on the password
    // below would fail.
    credentials.store(QStringLiteral("Starlingcraft release share"), QStringLiteral("builder"),
                      QStringLiteral("s3cret"));

    const UploadOutcome outcome =
        runUpload(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::Uploaded);
    // The connection is closed after the last copy and before the closing line. The fakes write
    // into the same log, which is what makes this order visible.
    QCOMPARE(log.lines, QStringList({
                            QStringLiteral("connect ") + world.shareName,
                            world.copyLine(QStringLiteral("setup.exe")),
                            QStringLiteral("disconnect ") + world.shareName,
                            QStringLiteral("上传完成"),
                        }));
    QCOMPARE(connection.connects.size(), 1);
    // The connection is asked for by the name of the share root, with backslashes, and not by the
    // path of the repository folder within it.
    QCOMPARE(connection.connects.at(0).remoteName, world.shareName);
    QCOMPARE(connection.connects.at(0).userName, QStringLiteral("builder"));
    // Compared as an optional, because a connection without a password is a different thing from
    // one with an empty password.
    QCOMPARE(connection.connects.at(0).password, std::optional<QString>(QStringLiteral("s3cret")));
    // The connection is closed by now, so in the first row the files are looked for where they lie
    // without it.
    const QString repository = reachableWithoutIt ? world.repository : world.unmountedRepository();
    QCOMPARE(FileTree::readFile(repository + QStringLiteral("/setup.exe")), QByteArray("setup"));
    if (!reachableWithoutIt)
        QVERIFY2(!QFileInfo::exists(world.shareRoot), "the connection is closed after the copy");
}

// The expected text holds placeholders because the share's name depends on the temporary folder
// and the system's words depend on the machine.
void UploadTest::refusedConnectionSaysWhyAndCopiesNothing_data()
{
    QTest::addColumn<unsigned long>("code");
    QTest::addColumn<QString>("reasonLine");  // {share} and {reason} stand for the share and the system's words

    QTest::newRow("wrong password") << FakeShareConnection::refusalCode() << QStringLiteral("无法连接 {share}：{reason}");
    // This code gets a message of its own without {reason}: it names the account and tells the
    // operator which connections to close or which setting to change.
    QTest::newRow("another account already connected to the server")
        << shareCredentialConflict
        << QStringLiteral("无法以 builder 连接 {share}：本机已有以其他账户到这台服务器的连接。请关闭到这台服务器的其他连接（资源管理器中打开的文件夹、映射的驱动器），或在 publish/server 中改用这台服务器的另一个名称（例如它的 IP 地址）");
}

void UploadTest::refusedConnectionSaysWhyAndCopiesNothing()
{
    QFETCH(unsigned long, code);
    QFETCH(QString, reasonLine);
    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_online_V1.5.2.exe"));
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(false);
    // Nothing is stored for the account in this test. The connection is tried all the same, once,
    // and it is the share that refuses.
    connection.refuseWith(code);
    FakeCredentialStore credentials;
    const UploadOutcome outcome =
        runUpload(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::ConnectionRefused);
    // The system's words are fetched the way the upload fetches them, so the test does not depend
    // on the language of the machine. The check below keeps an empty text from passing as a
    // reason.
    const QString reason = QString::fromUtf8(systemErrorText(code).c_str());
    QVERIFY(!reason.isEmpty());
    reasonLine.replace(QStringLiteral("{share}"), world.shareName).replace(QStringLiteral("{reason}"), reason);
    QCOMPARE(log.lines, QStringList({QStringLiteral("连接服务器失败"), reasonLine}));
    QCOMPARE(connection.connects.size(), 1);
    // A connection that was refused is not open, so there is nothing to close. A disconnect here
    // could hit a connection that is not the upload's.
    QVERIFY(connection.disconnects.isEmpty());
    QVERIFY(!QFileInfo::exists(world.shareRoot));
}

// No user is given, yet the upload connects, because the share is out of reach without a
// connection.
void UploadTest::connectionLeftOpenIsReported()
{
    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "setup");
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(true, &log);
    world.hideShareBehind(connection);
    // Only the closing fails. The connecting and the copying before it go as usual.
    connection.failDisconnectWith(FakeShareConnection::refusalCode());
    FakeCredentialStore credentials;
    const UploadOutcome outcome = runUpload(world.staging, world.share(), connection, credentials, log);

    // The files arrived; what is left open is the operator's to close.
    QCOMPARE(outcome, UploadOutcome::Uploaded);
    const QString reason = QString::fromUtf8(systemErrorText(FakeShareConnection::refusalCode()).c_str());
    // The failed disconnect gets a line with its reason between the attempt and the closing line,
    // but it does not change the outcome.
    QCOMPARE(log.lines, QStringList({
                            QStringLiteral("connect ") + world.shareName,
                            world.copyLine(QStringLiteral("setup.exe")),
                            QStringLiteral("disconnect ") + world.shareName,
                            QStringLiteral("断开与 %1 的连接失败：%2").arg(world.shareName, reason),
                            QStringLiteral("上传完成"),
                        }));
}

// The result is the first two parts of a network path, server and share, written with backslashes.
// An empty result means that the path names no share one could connect to.
void UploadTest::shareIsNamedAsItsNetworkProviderKnowsIt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shareName");

    QTest::newRow("forward slashes, a subfolder") << "//server/download/repository" << "\\\\server\\download";
    QTest::newRow("the share root") << "//server/download" << "\\\\server\\download";
    QTest::newRow("backslashes") << "\\\\server\\download\\repository" << "\\\\server\\download";
    QTest::newRow("a trailing slash") << "//10.0.0.5/download/" << "\\\\10.0.0.5\\download";
    // Repeated separators count as one, so the empty part between them is not mistaken for a name.
    QTest::newRow("doubled separators") << "//server//download//repository" << "\\\\server\\download";
    // A server without a share is not enough for a connection, so the result is empty and not
    // "\\server".
    QTest::newRow("a server alone") << "//server" << "";
    QTest::newRow("a local folder") << "/srv/download" << "";
    QTest::newRow("a drive") << "C:/download" << "";
    // Begins with two backslashes just as a network path does, but the "?" marks a device path and
    // is not the name of a server.
    QTest::newRow("a device path") << "\\\\?\\C:\\download" << "";
}

void UploadTest::shareIsNamedAsItsNetworkProviderKnowsIt()
{
    QFETCH(QString, path);
    QFETCH(QString, shareName);
    QCOMPARE(QString::fromStdWString(shareRootName(path.toStdWString())), shareName);
}

// Takes the lowest and the highest named code, some in between, and numbers without a name on
// either side and inside the range. A table shifted by one entry would fail here.
void UploadTest::networkCodesWithoutSystemTextHaveTheirNames_data()
{
    QTest::addColumn<unsigned long>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("first") << 2102ul << "NERR_NetNotStarted";
    QTest::newRow("no such connection") << 2250ul << "NERR_UseNotFound";
    QTest::newRow("no such account") << 2221ul << "NERR_UserNotFound";
    QTest::newRow("password expired") << 2242ul << "NERR_PasswordExpired";
    QTest::newRow("last") << 2705ul << "NERR_PasswordFilterError";
    // 2100 is the base from which these codes are counted; it has no name itself and must not be
    // given that of a neighbour.
    QTest::newRow("unused number in the range") << 2100ul << "";
    QTest::newRow("below the range") << 1219ul << "";
    QTest::newRow("above the range") << 3000ul << "";
}

// An empty name tells the caller that the code is none of these network codes and that it has to
// find other words for it.
void UploadTest::networkCodesWithoutSystemTextHaveTheirNames()
{
    QFETCH(unsigned long, code);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(networkErrorName(code)), name);
#ifdef Q_OS_WIN
    // Whether or not the system has words for it, the operator reads the name.
    if (!name.isEmpty())
        QVERIFY2(QString::fromUtf8(systemErrorText(code).c_str()).contains(name), systemErrorText(code).c_str());
#endif
}

// Uploads twice to the same share, with one file gone from the output in between, to show what the
// second upload replaces and what it leaves.
void UploadTest::secondUploadReplacesFilesAndKeepsOnesNoLongerInTheOutput()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "first build");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "<Updates>first</Updates>");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/old.7z"), "old payload");
    QVERIFY(recordCompleteRun(world.staging));
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    {
        // The log lives in a block of its own, so that the one further down starts empty and holds
        // the lines of the second upload alone.
        CollectingLog log;
        QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
    }

    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "second");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "<Updates>second</Updates>");
    QVERIFY(QFile::remove(world.output + QStringLiteral("/repository/old.7z")));
    // The changed output needs a new record. With the old one the upload would refuse the two
    // rewritten files and the missing archive.
    QVERIFY(recordCompleteRun(world.staging));
    CollectingLog log;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    // There is no line for old.7z: the upload works through the output and does not look for files
    // on the share that the output no longer has.
    QCOMPARE(log.lines, QStringList({
                            world.copyLine(QStringLiteral("setup.exe")),
                            world.copyLine(QStringLiteral("repository/Updates.xml")),
                            QStringLiteral("上传完成"),
                        }));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/setup.exe")), QByteArray("second"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml")), QByteArray("<Updates>second</Updates>"));
    // Customers may still hold the earlier Updates.xml, which refers to older archives. They
    // therefore stay on the share.
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/old.7z")), QByteArray("old payload"));
    QCOMPARE(leftoverTemporaries(world.shareRoot), QStringList());
}

// The mark can sit on the source, on a leftover temporary copy or on the published file, and each
// place gets in the way of a different step: the copying, the clearing away or the renaming.
void UploadTest::readOnlyMarksNeverBlockReplacingWhatWasUploaded_data()
{
    QTest::addColumn<QString>("marked");

    // Windows refuses to remove a read-only file or to rename onto one.
    QTest::newRow("a read-only file in the output, uploaded twice") << "source";
    QTest::newRow("a read-only temporary copy left by a cut-off upload") << "leftover";
    QTest::newRow("a read-only file of that name on the share") << "target";
}

// The first upload is the same for all three rows. The row that marks the source adds a second
// one, because a mark carried over to the share would only be felt when the file is replaced.
void UploadTest::readOnlyMarksNeverBlockReplacingWhatWasUploaded()
{
    QFETCH(QString, marked);
    ShareWorld world;
    QDir().mkpath(world.repository);
    const QString source = world.output + QStringLiteral("/setup.exe");
    const QString target = world.repository + QStringLiteral("/setup.exe");
    // Reading is allowed for everyone and writing for no one. Owner and user are given separately
    // because Qt keeps flags for both.
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions writable = readOnly | QFile::WriteOwner | QFile::WriteUser;
    FileTree::writeFileAt(source, "first");
    if (marked == QLatin1String("source"))
        QVERIFY(QFile::setPermissions(source, readOnly));
    // The leftover is put under the very name that the upload is going to use for its temporary
    // copy.
    if (marked == QLatin1String("leftover")) {
        FileTree::writeFileAt(temporaryUploadPath(target), "partial");
        QVERIFY(QFile::setPermissions(temporaryUploadPath(target), readOnly));
    }
    if (marked == QLatin1String("target")) {
        FileTree::writeFileAt(target, "old");
        QVERIFY(QFile::setPermissions(target, readOnly));
    }
    QVERIFY(recordCompleteRun(world.staging));
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    {
        CollectingLog log;
        QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
        QCOMPARE(FileTree::readFile(target), QByteArray("first"));
    }
#ifdef Q_OS_WIN
    QVERIFY2(QFileInfo(target).isWritable(), "the mark of the source stays in the output");
#endif
    // The test itself has to lift the mark before it can change the content, and sets it again so
    // that the second upload also starts from a read-only file.
    if (marked == QLatin1String("source")) {
        QVERIFY(QFile::setPermissions(source, writable));
        FileTree::writeFileAt(source, "second");
        QVERIFY(QFile::setPermissions(source, readOnly));
        // Recorded after both the content and the permissions are in their final state for the
        // second upload.
        QVERIFY(recordCompleteRun(world.staging));
        CollectingLog log;
        QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
        QCOMPARE(FileTree::readFile(target), QByteArray("second"));
    }
    QCOMPARE(leftoverTemporaries(world.shareRoot), QStringList());
    // Read-only files would otherwise outlive the temporary folder on Windows.
    for (const QString &file : {source, target})
        QFile::setPermissions(file, writable);
}

// LICENSE has no dot in its name, and the other two entries are hidden because they begin with
// one. All three lie in the output when it is recorded.
void UploadTest::filesWithoutADotAndHiddenEntriesStayBehind()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));
    FileTree::writeFileAt(world.output + QStringLiteral("/LICENSE"));
    FileTree::writeFileAt(world.output + QStringLiteral("/.upload-notes.txt"));
    FileTree::writeFileAt(world.output + QStringLiteral("/.cache/index.json"));
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    // The entries left behind get no line and do not make the upload incomplete.
    QCOMPARE(log.lines, QStringList({world.copyLine(QStringLiteral("setup.exe")), QStringLiteral("上传完成")}));
    // The Hidden flag is needed: without it entryList would leave out the dot files, and the test
    // would pass even if they had been copied.
    QCOMPARE(QDir(world.repository).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("setup.exe")});
}

void UploadTest::missingOutputIsReportedBeforeTheShareIsTouched_data()
{
    QTest::addColumn<bool>("shareReachable");
    QTest::newRow("share reachable") << true;
    QTest::newRow("share behind a connection") << false;
}

// The staging folder exists but has no output in it. No record is written either, and the missing
// output is what gets reported, so it is looked for before the record.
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
        runUpload(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    // This outcome is separate from Refused, which stands for an output that is there but does not
    // agree with its record.
    QCOMPARE(outcome, UploadOutcome::NothingToUpload);
    QCOMPARE(log.lines, QStringList{QStringLiteral("上传失败：没有可上传的文件 ") + world.output});
    // An account is configured, so an upload that went any further would have left a trace in one
    // of these two lists.
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());
    // The repository folder on the share is made by the upload itself. It must not appear when
    // there is nothing to put in it.
    QVERIFY(!QFileInfo::exists(world.repository));
}

// Each row puts one obstacle on the share. The expected lines show how far the upload gets past it
// and which closing line it chooses.
void UploadTest::incompleteUploadIsNotCalledComplete_data()
{
    // Running as root, permissions stop nothing; something of the wrong kind
    // standing on the share is what blocks a copy.
    QTest::addColumn<bool>("throughConnection");
    QTest::addColumn<bool>("withRepository");  // the output holds repository/Updates.xml
    QTest::addColumn<QString>("folderOnShare");  // relative to the share root
    QTest::addColumn<QString>("fileOnShare");
    QTest::addColumn<QStringList>("expectedLines");  // {output}, {repository} and {share} stand for the paths

    // notes.txt and setup.exe are both tried. After the failure Updates.xml is not, so it has no
    // copy line, and the closing line says that the update information is unchanged.
    QTest::newRow("a folder where a file goes")
        << false << true << QStringLiteral("repository/setup.exe") << QString()
        << QStringList{QStringLiteral("copy {output}/notes.txt 1"), QStringLiteral("copy {output}/setup.exe 0"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")};
    // Without a repository in the output the closing line leaves out the part about the update
    // information. Here the first file fails, and the second is still copied.
    QTest::newRow("a folder where a file goes, no repository in the output")
        << false << false << QStringLiteral("repository/notes.txt") << QString()
        << QStringList{QStringLiteral("copy {output}/notes.txt 0"), QStringLiteral("copy {output}/setup.exe 1"),
                       QStringLiteral("上传失败：1 个文件未能上传")};
    // The connection is closed after a failed copy too, before the closing line is written.
    QTest::newRow("a folder where a file goes, behind a connection")
        << true << true << QStringLiteral("repository/setup.exe") << QString()
        << QStringList{QStringLiteral("connect {share}"), QStringLiteral("copy {output}/notes.txt 1"),
                       QStringLiteral("copy {output}/setup.exe 0"), QStringLiteral("disconnect {share}"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")};
    QTest::newRow("a folder where Updates.xml goes")
        << false << true << QStringLiteral("repository/repository/Updates.xml") << QString()
        << QStringList{QStringLiteral("copy {output}/notes.txt 1"), QStringLiteral("copy {output}/setup.exe 1"),
                       QStringLiteral("copy {output}/repository/Updates.xml 0"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")};
    // The file on the share is named like the folder that is needed. Updates.xml counts as not
    // uploaded but gets no copy line, since its copying never started, and the folder is counted
    // in a line of its own.
    QTest::newRow("a file where a sub-folder goes")
        << false << true << QString() << QStringLiteral("repository/repository")
        << QStringList{QStringLiteral("copy {output}/notes.txt 1"), QStringLiteral("copy {output}/setup.exe 1"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改"),
                       QStringLiteral("上传失败：1 个文件夹未能创建，其中的文件未上传")};
    // With no folder to copy into, no file is tried. The message shows the network path that the
    // operator knows, not the local folder behind it.
    QTest::newRow("a file where the repository folder goes")
        << false << true << QString() << QStringLiteral("repository")
        << QStringList{QStringLiteral("上传失败：无法创建文件夹 {repository}")};
}

// The outcome is Incomplete in every row, whether one file failed or none could be tried; the
// lines tell the difference.
void UploadTest::incompleteUploadIsNotCalledComplete()
{
    QFETCH(bool, throughConnection);
    QFETCH(bool, withRepository);
    QFETCH(QString, folderOnShare);
    QFETCH(QString, fileOnShare);
    QFETCH(QStringList, expectedLines);

    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));
    FileTree::writeFileAt(world.output + QStringLiteral("/notes.txt"));
    if (withRepository)
        FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "<Updates/>");
    QVERIFY(recordCompleteRun(world.staging));
    CollectingLog log;
    FakeShareConnection connection(true, &log);
    QString shareFolder = world.shareRoot;
    // Behind a connection the obstacle has to go under unmounted. Making it below shareRoot would
    // create that folder and bring the share within reach without a connection.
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
    const UploadOutcome outcome = runUpload(world.staging, world.share(), connection, credentials, log);

    // Fills the placeholders in the fetched copy of the lines. A line without one of them stays as
    // it is.
    for (QString &line : expectedLines) {
        line.replace(QStringLiteral("{output}"), world.output);
        line.replace(QStringLiteral("{repository}"), world.remoteRepository);
        line.replace(QStringLiteral("{share}"), world.shareName);
    }
    QCOMPARE(log.lines, expectedLines);
    QCOMPARE(outcome, UploadOutcome::Incomplete);
    QCOMPARE(leftoverTemporaries(shareFolder), QStringList());
}

void UploadTest::unsetServerNamesItsSettingAndTouchesNothing()
{
    ShareWorld world;
    // The output holds a file but has no record. The upload names the missing setting and not the
    // record, so the setting is checked first.
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    // A user is set on purpose, so that a password look-up would have had a reason. Only the
    // server is empty.
    const ReleaseShare unset{QString(), QStringLiteral("publish/server"), QStringLiteral("builder")};
    const UploadOutcome outcome = runUpload(world.staging, unset, connection, credentials, log);

    QCOMPARE(outcome, UploadOutcome::NotConfigured);
    QCOMPARE(log.lines, QStringList{QStringLiteral("未设置发布服务器，请在settings.ini中设置publish/server")});
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());
}

// The rows block one file after another in upload order, up to Updates.xml itself. The further
// back the blocked file stands, the more of the new release arrives, while Updates.xml stays the
// old one each time.
void UploadTest::failedFileLeavesThePreviousUpdatesXmlOnTheShare_data()
{
    // Running as root, permissions stop nothing: a folder standing where the
    // file or its temporary copy goes is what makes one file fail.
    QTest::addColumn<QString>("blocker");  // folder made on the share, relative to the repository folder
    QTest::addColumn<QStringList>("expectedLines");  // {output} stands for the output folder
    QTest::addColumn<bool>("newMetadataArchiveArrives");

    // A failed archive does not stop the other ordinary files, but the metadata archive after them
    // is not tried, so it has no line.
    QTest::newRow("component archive")
        << QStringLiteral("repository/Starlingcraft/1.5.3content.7z")
        << QStringList{QStringLiteral("copy {output}/Starlingcraft_online.exe 1"),
                       QStringLiteral("copy {output}/repository/Starlingcraft/1.5.3content.7z 0"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")}
        << false;
    // The installer is not part of the repository, yet its failure holds the update information
    // back just as a failed archive does.
    QTest::newRow("installer beside the repository")
        << QStringLiteral("Starlingcraft_online.exe.uploading/in-the-way")
        << QStringList{QStringLiteral("copy {output}/Starlingcraft_online.exe 0"),
                       QStringLiteral("copy {output}/repository/Starlingcraft/1.5.3content.7z 1"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")}
        << false;
    // Both ordinary files arrive, so the metadata archive gets its turn. Its own failure then
    // keeps Updates.xml from being tried.
    QTest::newRow("metadata archive")
        << QStringLiteral("repository/1.5.3_meta.7z.uploading/in-the-way")
        << QStringList{QStringLiteral("copy {output}/Starlingcraft_online.exe 1"),
                       QStringLiteral("copy {output}/repository/Starlingcraft/1.5.3content.7z 1"),
                       QStringLiteral("copy {output}/repository/1.5.3_meta.7z 0"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")}
        << false;
    // The only row in which the new metadata archive reaches the share. It does no harm there,
    // because the Updates.xml that customers read is still the old one.
    QTest::newRow("Updates.xml itself")
        << QStringLiteral("repository/Updates.xml.uploading/in-the-way")
        << QStringList{QStringLiteral("copy {output}/Starlingcraft_online.exe 1"),
                       QStringLiteral("copy {output}/repository/Starlingcraft/1.5.3content.7z 1"),
                       QStringLiteral("copy {output}/repository/1.5.3_meta.7z 1"),
                       QStringLiteral("copy {output}/repository/Updates.xml 0"),
                       QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")}
        << true;
}

// Puts release 1.5.2 on the share by hand and uploads 1.5.3 over it, with different archive names,
// so that old and new files can stand side by side.
void UploadTest::failedFileLeavesThePreviousUpdatesXmlOnTheShare()
{
    QFETCH(QString, blocker);
    QFETCH(QStringList, expectedLines);
    QFETCH(bool, newMetadataArchiveArrives);

    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    const QByteArray previousUpdates = "<Updates><Version>1.5.2</Version></Updates>\n";
    FileTree::writeFileAt(world.repository + QStringLiteral("/repository/Updates.xml"), previousUpdates);
    FileTree::writeFileAt(world.repository + QStringLiteral("/repository/1.5.2_meta.7z"), "previous metadata");
    FileTree::writeFileAt(world.repository + QStringLiteral("/repository/Starlingcraft/1.5.2content.7z"), "previous");
    // The file inside makes the blocking folder one that is not empty, so it cannot simply be
    // removed to make room.
    FileTree::writeFileAt(world.repository + QLatin1Char('/') + blocker + QStringLiteral("/keep.txt"));

    FileTree::writeFileAt(world.output + QStringLiteral("/Starlingcraft_online.exe"), "installer");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"),
                          "<Updates><Version>1.5.3</Version></Updates>\n");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/1.5.3_meta.7z"), "metadata");
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Starlingcraft/1.5.3content.7z"), "payload");
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Incomplete);

    for (QString &line : expectedLines)
        line.replace(QStringLiteral("{output}"), world.output);
    QCOMPARE(log.lines, expectedLines);
    // Compared by content: a rewritten Updates.xml would exist just as well, but it would point
    // customers at archives that did not arrive.
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml")), previousUpdates);
    QCOMPARE(QFileInfo::exists(world.repository + QStringLiteral("/repository/1.5.3_meta.7z")),
             newMetadataArchiveArrives);
    // The previous release stays whole for the customers still reading it.
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/1.5.2_meta.7z")),
             QByteArray("previous metadata"));
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Starlingcraft/1.5.2content.7z")),
             QByteArray("previous"));
    QCOMPARE(leftoverTemporaries(world.shareRoot), QStringList());
}

namespace {

// Reads the share from a thread of its own while an upload runs, the way a
// customer's installer does: a file that was there must stay there, always
// complete in one version or the other, and once the new Updates.xml shows,
// every file of the new release must already be complete.
class ShareReader : public QThread
{
public:
    // Copies the path and both releases into constant members, so the thread works on data that
    // the test thread does not change.
    ShareReader(const QString &repository, const QMap<QString, QByteArray> &previous,
                const QMap<QString, QByteArray> &next)
        : m_repository(repository), m_previous(previous), m_next(next)
    {
    }

    // Looks again without a pause until it is told to stop. rounds goes up after a complete look,
    // so a value above zero means that the share has been checked once from end to end.
    void run() override
    {
        while (!stop.load()) {
            lookOnce();
            ++rounds;
        }
    }

    // stop is set by the test's thread and rounds is read there while this thread runs, which is
    // why both are atomic. problems is a plain list and needs the thread to have ended.
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    QStringList problems;  // read after the thread ended

private:
    // Has two parts: files of the earlier release must be there in one of two sizes, and once the
    // new Updates.xml is readable, the new files must all have their new size.
    void lookOnce()
    {
        // The size stands for the version. The two releases give each file different sizes, so a
        // half-written file shows as a third one without reading megabytes in each round.
        for (auto file = m_previous.cbegin(); file != m_previous.cend(); ++file) {
            const QFileInfo info(m_repository + QLatin1Char('/') + file.key());
            if (!info.exists())
                report(file.key() + QStringLiteral(" missing"));
            else if (info.size() != file.value().size() && info.size() != m_next.value(file.key()).size())
                report(QStringLiteral("%1 with %2 bytes").arg(file.key()).arg(info.size()));
        }
        const QString updates = QStringLiteral("repository/Updates.xml");
        // Only a complete new Updates.xml starts the second check. As long as the old one stands
        // there, new and old files may lie side by side on the share.
        if (FileTree::readFile(m_repository + QLatin1Char('/') + updates) != m_next.value(updates))
            return;
        for (auto file = m_next.cbegin(); file != m_next.cend(); ++file) {
            // Had the upload put Updates.xml in place too early, a file that is still missing or
            // old would show here by its size.
            if (QFileInfo(m_repository + QLatin1Char('/') + file.key()).size() != file.value().size())
                report(QStringLiteral("new Updates.xml ahead of ") + file.key());
        }
    }

    void report(const QString &problem)
    {
        // A problem that lasts would be found again in each round. Keeping different ones only,
        // and no more than ten, leaves a message that can be read.
        if (problems.size() < 10 && !problems.contains(problem))
            problems.append(problem);
    }

    const QString m_repository;
    const QMap<QString, QByteArray> m_previous;
    const QMap<QString, QByteArray> m_next;
};

// Overwrites files but removes none. The two releases in the test below have the same five names,
// so the output holds nothing of the first release after the second is written.
void writeRelease(const QString &output, const QMap<QString, QByteArray> &files)
{
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        FileTree::writeFileAt(output + QLatin1Char('/') + file.key(), file.value());
}

} // namespace

void UploadTest::readerOfTheShareNeverFindsAHalfDoneRelease()
{
#ifdef Q_OS_WIN
    // Tried under wine: the reader's open Updates.xml makes its replacement
    // fail now and then, and the upload ends incomplete.
    QSKIP("on Windows a file a reader holds open cannot be replaced, so this race has another outcome there");
#endif
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    // Large enough that writing one takes many of the reader's looks; each
    // file's size differs between the releases, so a partial one shows.
    const int mebibyte = 1024 * 1024;
    // The names are the same in both releases, so all five files are replacements, the case in
    // which a reader could find a file missing or cut short.
    const QMap<QString, QByteArray> previous{
        {QStringLiteral("Starlingcraft_online.exe"), QByteArray(6 * mebibyte, 'a')},
        {QStringLiteral("Starlingcraft_offline.exe"), QByteArray(9 * mebibyte, 'b')},
        {QStringLiteral("repository/Updates.xml"), QByteArray("<Updates>1.5.2</Updates>")},
        {QStringLiteral("repository/release_meta.7z"), QByteArray(mebibyte, 'c')},
        {QStringLiteral("repository/Starlingcraft/content.7z"), QByteArray(8 * mebibyte, 'd')},
    };
    // The sizes differ from those above in each entry, such as 6 MiB against 7 MiB and one byte
    // for the online installer. The reader depends on that.
    const QMap<QString, QByteArray> next{
        {QStringLiteral("Starlingcraft_online.exe"), QByteArray(7 * mebibyte + 1, 'A')},
        {QStringLiteral("Starlingcraft_offline.exe"), QByteArray(12 * mebibyte + 3, 'B')},
        {QStringLiteral("repository/Updates.xml"), QByteArray("<Updates>1.5.3, a longer one</Updates>")},
        {QStringLiteral("repository/release_meta.7z"), QByteArray(2 * mebibyte + 5, 'C')},
        {QStringLiteral("repository/Starlingcraft/content.7z"), QByteArray(10 * mebibyte + 7, 'D')},
    };
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    writeRelease(world.output, previous);
    QVERIFY(recordCompleteRun(world.staging));
    {
        CollectingLog log;
        QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
    }
    writeRelease(world.output, next);
    QVERIFY(recordCompleteRun(world.staging));

    // Made after the first upload, since the reader reports each file of the earlier release that
    // it does not find.
    ShareReader reader(world.repository, previous, next);
    reader.start();
    // Waits for the first complete look, so that the reader is certainly at work when the second
    // upload begins.
    while (reader.rounds.load() == 0)
        QThread::yieldCurrentThread();
    CollectingLog log;
    const UploadOutcome outcome = runUpload(world.staging, world.share(), connection, credentials, log);
    // The thread is told to stop and then waited for. Only after wait() may its list of problems
    // be read from here.
    reader.stop = true;
    reader.wait();

    QCOMPARE(outcome, UploadOutcome::Uploaded);
    QVERIFY2(reader.problems.isEmpty(), qPrintable(reader.problems.join(QStringLiteral("; "))));
    // Compares the full content at the end, because the reader went by sizes for everything but
    // Updates.xml.
    for (auto file = next.cbegin(); file != next.cend(); ++file)
        QVERIFY2(FileTree::readFile(world.repository + QLatin1Char('/') + file.key()) == file.value(),
                 qPrintable(file.key()));
}

// A walk through the output that followed the link would arrive at the output again and find the
// same files below repository/again.
void UploadTest::linkBackUpInTheOutputIsUploadedOnce()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"));
    FileTree::writeFileAt(world.output + QStringLiteral("/repository/Updates.xml"), "<Updates/>");
    // Made before the record, so recording the run has to cope with the link as well as the
    // upload.
    if (!QFile::link(world.output, world.output + QStringLiteral("/repository/again")))
        QSKIP("no symbolic links here");
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    // Each file has one line, under its plain path, and the link neither adds a file nor counts as
    // a failure.
    QCOMPARE(log.lines, QStringList({world.copyLine(QStringLiteral("setup.exe")),
                                     world.copyLine(QStringLiteral("repository/Updates.xml")),
                                     QStringLiteral("上传完成")}));
}


namespace {

// The product's archives of the next release, as the upload names them.
const QStringList nextProductArchives{QStringLiteral("repository/Starlingcraft/V1.5.2.3.4content.7z"),
                                      QStringLiteral("repository/Starlingcraft/V1.5.2.3.4content.7z.sha1"),
                                      QStringLiteral("repository/Starlingcraft/V1.5.2.3.4meta.7z")};

} // namespace

// The second column lists the names that the share already has. New names go first, because they
// disturb nobody who still reads the old index; a replaced file may no longer match what that
// index says.
void UploadTest::replacementsComeAfterNewNamesAndBeforeTheMetadata_data()
{
    QTest::addColumn<QStringList>("treeOrder");
    QTest::addColumn<QStringList>("replacing");
    QTest::addColumn<QStringList>("uploadOrder");

    // RuntimeEnv's archive keeps its name and moves behind the new archive of Starlingcraft,
    // though it comes earlier in the tree.
    QTest::newRow("an archive that keeps its name goes after the new names")
        << QStringList{"setup.exe", "repository/Updates.xml", "repository/a_meta.7z",
                       "repository/RuntimeEnv/1.0content.7z", "repository/Starlingcraft/2content.7z"}
        << QStringList{"repository/RuntimeEnv/1.0content.7z"}
        << QStringList{"setup.exe", "repository/Starlingcraft/2content.7z", "repository/RuntimeEnv/1.0content.7z",
                       "repository/a_meta.7z", "repository/Updates.xml"};
    // Installers follow the same rule as archives: offline.exe goes to the end, even behind the
    // repository's new file.
    QTest::newRow("an installer of the same name as well")
        << QStringList{"offline.exe", "online.exe", "repository/x.7z"} << QStringList{"offline.exe"}
        << QStringList{"online.exe", "repository/x.7z", "offline.exe"};
    // Metadata is sorted by what it is, not by whether it replaces something, so it stays last and
    // appears once.
    QTest::newRow("the metadata keeps its place at the end")
        << QStringList{"repository/a_meta.7z", "repository/Updates.xml", "repository/b.7z"}
        << QStringList{"repository/a_meta.7z", "repository/Updates.xml"}
        << QStringList{"repository/b.7z", "repository/a_meta.7z", "repository/Updates.xml"};
}

// The callback takes the place of a look at the share and answers for one path at a time whether
// that name exists there.
void UploadTest::replacementsComeAfterNewNamesAndBeforeTheMetadata()
{
    QFETCH(QStringList, treeOrder);
    QFETCH(QStringList, replacing);
    QFETCH(QStringList, uploadOrder);

    QCOMPARE(orderForUpload(treeOrder, [&](const QString &file) { return replacing.contains(file); }).all(),
             uploadOrder);
}

// The rows fall into two kinds. Up to the removed files, the staging folder no longer agrees with
// its record; after that the record agrees, but the repository does not agree with its own
// Updates.xml.
void UploadTest::outputNotLeftByACompleteRunIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expectedLines");  // {output} and {record} stand for the paths

    QTest::newRow("no record") << QStringLiteral("no record")
        << QStringList{QStringLiteral("上传失败：没有发布记录 {record}，output 不是一次完成的打包留下的；请重新打包")};
    QTest::newRow("a record that cannot be read") << QStringLiteral("unreadable record")
        << QStringList{QStringLiteral("上传失败：发布记录 {record} 无法读取，请重新打包")};
    // The closing line of the failed run is quoted from the record, so the operator reads which
    // step went wrong without looking for the old log.
    QTest::newRow("the record of a run that did not complete") << QStringLiteral("failed run's record")
        << QStringList{QStringLiteral(
               "上传失败：发布记录 {record} 记下的打包没有完成（打包未完成，失败的步骤：repogen repository），请重新打包")};
    QTest::newRow("a file changed since the run") << QStringLiteral("file changed")
        << QStringList{QStringLiteral("打包完成后被改动：{output}/online_installer_V1.5.2.3.4"),
                       QStringLiteral("上传失败：output 中有 1 个文件与发布记录 {record} 不一致，请重新打包")};
    QTest::newRow("a file added since the run") << QStringLiteral("file added")
        << QStringList{QStringLiteral("打包完成后新增：{output}/notes.txt"),
                       QStringLiteral("上传失败：output 中有 1 个文件与发布记录 {record} 不一致，请重新打包")};
    // Updates.xml is among the removed files and is reported as missing since the run, not as an
    // index that cannot be read. The record is therefore compared before the repository is
    // examined.
    QTest::newRow("files removed since the run") << QStringLiteral("files removed")
        << QStringList{QStringLiteral("打包完成后缺少：{output}/online_installer_V1.5.2.3.4"),
                       QStringLiteral("打包完成后缺少：{output}/repository/Updates.xml"),
                       QStringLiteral("上传失败：output 中有 2 个文件与发布记录 {record} 不一致，请重新打包")};
    // The archive was already empty when the run was recorded, so comparing with the record finds
    // nothing. It takes a look at what Updates.xml names to refuse it.
    QTest::newRow("an empty archive named by Updates.xml") << QStringLiteral("empty archive")
        << QStringList{QStringLiteral("上传失败：在线仓库中的 {output}/repository/Starlingcraft/V1.5.2.3.4content.7z "
                                      "与 Updates.xml 不符：文件是空的")};
    QTest::newRow("an archive without its .sha1") << QStringLiteral("no checksum")
        << QStringList{QStringLiteral("上传失败：在线仓库中的 {output}/repository/Starlingcraft/V1.5.2.3.4content.7z "
                                      "与 Updates.xml 不符：旁边没有 .sha1 文件")};
    QTest::newRow("an archive missing") << QStringLiteral("archive missing")
        << QStringList{QStringLiteral("上传失败：在线仓库中的 {output}/repository/RuntimeEnv/1.0content.7z "
                                      "与 Updates.xml 不符：文件不存在")};
    // The test writes an opening tag without its end, which is not complete XML. Without the
    // index, the archives cannot be checked at all.
    QTest::newRow("an Updates.xml that cannot be read") << QStringLiteral("index unreadable")
        << QStringList{QStringLiteral("上传失败：在线仓库的 Updates.xml 无法读取：{output}/repository/Updates.xml")};
}

// The same change goes through two chains of conditions, one before and one after
// recordCompleteRun. Which side a change stands on decides whether the record knows about it.
void UploadTest::outputNotLeftByACompleteRunIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expectedLines);

    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    const QString installer = world.output + QStringLiteral("/online_installer_V1.5.2.3.4");
    FileTree::writeFileAt(installer, "installer");
    const QString repository = world.output + QStringLiteral("/repository");
    writeRepository(repository, nextReleaseComponents(), nextMetadataName(), "combined metadata");
    // The beginning of a file name and not a folder: with "content.7z" added it gives the
    // product's archive in the folder Starlingcraft.
    const QString product = repository + QStringLiteral("/Starlingcraft/V1.5.2.3.4");
    const QString record = StagingLayout(world.staging).record;

    // What a run itself could have left, recorded with the rest: a tool
    // stopped while compressing, a repository put together wrongly.
    if (change == QLatin1String("empty archive"))
        FileTree::writeFileAt(product + QStringLiteral("content.7z"), QByteArray());
    else if (change == QLatin1String("no checksum"))
        QVERIFY(QFile::remove(product + QStringLiteral("content.7z.sha1")));
    else if (change == QLatin1String("archive missing"))
        QVERIFY(QFile::remove(repository + QStringLiteral("/RuntimeEnv/1.0content.7z")));
    else if (change == QLatin1String("index unreadable"))
        FileTree::writeFileAt(repository + QStringLiteral("/Updates.xml"), "<Updates>");
    // Everything up to here is part of the recorded release, including the damage done above. What
    // follows makes the folder differ from the record.
    QVERIFY(recordCompleteRun(world.staging));

    // What happened to the staging folder since.
    if (change == QLatin1String("no record")) {
        QVERIFY(QFile::remove(record));
    } else if (change == QLatin1String("unreadable record")) {
        FileTree::writeFileAt(record, "{ \"record\": ");
    } else if (change == QLatin1String("failed run's record")) {
        // Replaces the good record with one that is readable but tells of failed steps. Its list
        // of files is set to an empty one instead of being left out.
        ReleaseRecord failed;
        failed.ending = RunEnding::StepsFailed;
        failed.endingLine = QStringLiteral("打包未完成，失败的步骤：repogen repository");
        failed.failedSteps = QStringList{QStringLiteral("repogen repository")};
        failed.files = QVector<RecordedFile>();
        QVERIFY(writeReleaseRecord(record, failed));
    } else if (change == QLatin1String("file changed")) {
        FileTree::writeFileAt(installer, "installer, patched by hand");
    } else if (change == QLatin1String("file added")) {
        FileTree::writeFileAt(world.output + QStringLiteral("/notes.txt"), "notes");
    } else if (change == QLatin1String("files removed")) {
        QVERIFY(QFile::remove(installer));
        QVERIFY(QFile::remove(repository + QStringLiteral("/Updates.xml")));
    }

    CollectingLog log;
    FakeShareConnection connection(true);
    // Share and account are set up so that a connection and a password look-up would both be
    // needed. Had the upload got that far before refusing, the fakes would show it.
    world.hideShareBehind(connection);
    FakeCredentialStore credentials;
    const UploadOutcome outcome =
        runUpload(world.staging, world.share(QStringLiteral("builder")), connection, credentials, log);

    for (QString &line : expectedLines) {
        line.replace(QStringLiteral("{output}"), world.output);
        line.replace(QStringLiteral("{record}"), record);
    }
    QCOMPARE(log.lines, expectedLines);
    QCOMPARE(outcome, UploadOutcome::Refused);
    // Refused before the share is even asked for.
    QVERIFY(connection.connects.isEmpty());
    QVERIFY(credentials.lookups.isEmpty());
    // Looks behind the connection as well, where files would lie if they had been copied and the
    // connection closed again.
    QCOMPARE(FileTree::filesBelow(world.root.path() + QStringLiteral("/unmounted")), QStringList());
}

// Uploads the same release twice and expects the second pass to leave the share exactly as it was.
void UploadTest::unchangedFilesAreNotWrittenAgain()
{
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    FileTree::writeFileAt(world.output + QStringLiteral("/online_installer_V1.5.2.3.4"), "installer");
    writeRepository(world.output + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "combined metadata");
    QVERIFY(recordCompleteRun(world.staging));
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    {
        CollectingLog log;
        QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
    }
    // Ageing comes before the states are taken. If it came after, the comparison at the end would
    // report a change that the upload did not make.
    ageFilesBelow(world.repository);
    const FileStates before = fileStatesBelow(world.repository);

    CollectingLog log;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    QStringList expected;
    // RuntimeEnv stands ahead of the product here. All names exist on the share by now, so nothing
    // separates new names from replaced ones, and the order of the tree remains within the group.
    for (const QString &file : QStringList{QStringLiteral("online_installer_V1.5.2.3.4"),
                                           QStringLiteral("repository/RuntimeEnv/1.0content.7z"),
                                           QStringLiteral("repository/RuntimeEnv/1.0content.7z.sha1"),
                                           QStringLiteral("repository/RuntimeEnv/1.0meta.7z")}
                                   + nextProductArchives
                                   + QStringList{QStringLiteral("repository/") + nextMetadataName(),
                                                 QStringLiteral("repository/Updates.xml")})
        expected.append(QStringLiteral("copy %1/%2 unchanged").arg(world.output, file));
    expected.append(QStringLiteral("上传完成"));
    // A file that is left alone still gets a line, ending in "unchanged" in place of the 1, and
    // the upload counts as complete.
    QCOMPARE(log.lines, expected);
    QCOMPARE(fileStatesBelow(world.repository), before);
}

// Goes from the previous release to the next one. The product's archives carry the version in
// their names and are new, while RuntimeEnv keeps the same three names in both releases.
void UploadTest::failureAfterASameNameReplacementSaysTheShareMayNoLongerMatch()
{
    ShareWorld world;
    writeRepository(world.repository + QStringLiteral("/repository"), previousReleaseComponents(),
                    previousMetadataName(), "previous metadata");
    // Read before the upload, because the same path is compared with it afterwards.
    const QByteArray previousIndex = FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml"));
    writeRepository(world.output + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "next metadata");
    QVERIFY(recordCompleteRun(world.staging));
    // Only RuntimeEnv's metadata archive, the last file with a name the
    // share already has, meets something in its way.
    FileTree::writeFileAt(world.repository + QStringLiteral("/repository/RuntimeEnv/1.0meta.7z.uploading/in-the-way"));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Incomplete);

    QStringList expected;
    // The new names come first and arrive, so the failure happens among the replacements.
    for (const QString &file : nextProductArchives)
        expected.append(world.copyLine(file));
    // Two of RuntimeEnv's files are already the new ones when the third fails, while the share's
    // Updates.xml still describes the old ones. The closing line is therefore another than the one
    // saying that the update information is unchanged.
    expected << world.copyLine(QStringLiteral("repository/RuntimeEnv/1.0content.7z"))
             << world.copyLine(QStringLiteral("repository/RuntimeEnv/1.0content.7z.sha1"))
             << world.copyLine(QStringLiteral("repository/RuntimeEnv/1.0meta.7z"), 0) << lineOfTheFullShare();
    QCOMPARE(log.lines, expected);
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/Updates.xml")), previousIndex);
    // The metadata archive comes after the replacements and must not be tried once one of them has
    // failed.
    QVERIFY(!QFileInfo::exists(world.repository + QStringLiteral("/repository/") + nextMetadataName()));
}

// The counterpart of the test above: the failure comes while new names are being copied, before
// anything on the share has been replaced.
void UploadTest::failureAmongNewNamesHoldsTheReplacementsBack()
{
    ShareWorld world;
    writeRepository(world.repository + QStringLiteral("/repository"), previousReleaseComponents(),
                    previousMetadataName(), "previous metadata");
    // Taken before the obstacle is put on the share, so that the obstacle is not among the files
    // compared at the end.
    const FileStates previous = fileStatesBelow(world.repository);
    writeRepository(world.output + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "next metadata");
    QVERIFY(recordCompleteRun(world.staging));
    FileTree::writeFileAt(world.repository
                          + QStringLiteral("/repository/Starlingcraft/V1.5.2.3.4content.7z.uploading/in-the-way"));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Incomplete);

    // The other two new files are still tried after the first one fails. None of RuntimeEnv's
    // files has a line, because the replacements wait until the new names are all there.
    QCOMPARE(log.lines, QStringList({world.copyLine(nextProductArchives.at(0), 0), world.copyLine(nextProductArchives.at(1)),
                                     world.copyLine(nextProductArchives.at(2)),
                                     QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改")}));
    // Every file the share's Updates.xml describes is as it was.
    FileStates now = fileStatesBelow(world.repository);
    // Goes through the earlier files only, since the share now also holds new archives and the
    // obstacle. A file that had vanished would give an empty value and fail too.
    for (auto file = previous.cbegin(); file != previous.cend(); ++file)
        QCOMPARE(now.value(file.key()).first, file.value().first);
}


// A data archive is stated by the .sha1 file beside it and a metadata archive by Updates.xml. The
// two rows take one of each, and the reason names the place that was used.
void UploadTest::archiveUnlikeItsStatedSha1IsNeverPutInPlace_data()
{
    QTest::addColumn<QString>("archive");  // below output/repository, given other bytes than stated
    QTest::addColumn<QString>("reason");

    QTest::newRow("data archive unlike its .sha1")
        << QStringLiteral("Starlingcraft/V1.5.2.3.4content.7z") << QStringLiteral("SHA-1 与它的 .sha1 文件中写的不同");
    QTest::newRow("metadata archive unlike Updates.xml")
        << QStringLiteral("Starlingcraft/V1.5.2.3.4meta.7z") << QStringLiteral("SHA-1 与 Updates.xml 中写的不同");
}

void UploadTest::archiveUnlikeItsStatedSha1IsNeverPutInPlace()
{
    QFETCH(QString, archive);
    QFETCH(QString, reason);

    // A repository put together wrongly, and recorded so: only the hashing
    // that goes with the copy finds it, without a read of its own.
    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    const QString repository = world.output + QStringLiteral("/repository");
    writeRepository(repository, nextReleaseComponents(), nextMetadataName(), "combined metadata");
    // Replaces the archive after its checksum was written and before the run is recorded. The
    // record agrees with these bytes, so the comparison with it does not stop the upload.
    FileTree::writeFileAt(repository + QLatin1Char('/') + archive, "other bytes");
    QVERIFY(recordCompleteRun(world.staging));

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Incomplete);

    const QString source = world.output + QStringLiteral("/repository/") + archive;
    // Searches for the line instead of comparing the whole log, since how many files are copied
    // before it depends on the archive of the row.
    const int refusal = log.lines.indexOf(QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：%2").arg(source, reason));
    QVERIFY2(refusal >= 0, qPrintable(log.lines.join(QLatin1Char('\n'))));
    // The reason comes directly before the archive's own copy line, which ends in 0. value() gives
    // an empty text if the reason was the last line, so the test fails there without reading past
    // the end.
    QCOMPARE(log.lines.value(refusal + 1), world.copyLine(QStringLiteral("repository/") + archive, 0));
    QCOMPARE(log.lines.constLast(), QStringLiteral("上传失败：1 个文件未能上传，服务器上的更新信息未更改"));
    // Neither the archive nor Updates.xml may appear. The share was empty before, so a file under
    // either name would have come from this upload.
    QVERIFY(!QFileInfo::exists(world.repository + QStringLiteral("/repository/") + archive));
    QVERIFY(!QFileInfo::exists(world.repository + QStringLiteral("/repository/Updates.xml")));
    QCOMPARE(leftoverTemporaries(world.shareRoot), QStringList());
}

void UploadTest::versionsCompareAsNumbersPartByPart_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");  // -1: a is older, 0: the same, 1: a is newer

    // Compared as text, V1.5.10 would come before V1.5.9, because "1" sorts before "9". As
    // numbers, 10 is greater than 9.
    QTest::newRow("a part of two digits") << QStringLiteral("V1.5.10") << QStringLiteral("V1.5.9") << 1;
    QTest::newRow("older") << QStringLiteral("V1.5.2.3.3") << QStringLiteral("V1.5.2.3.4") << -1;
    QTest::newRow("same") << QStringLiteral("V1.5.9") << QStringLiteral("V1.5.9") << 0;
    // A part that is missing counts as 0, so the 4 at the end makes the longer version newer. In
    // the next row the added part is itself 0, and the two are the same.
    QTest::newRow("one more part") << QStringLiteral("V1.5.2.3.4") << QStringLiteral("V1.5.2.3") << 1;
    QTest::newRow("a zero part added") << QStringLiteral("V1.5.9.0") << QStringLiteral("V1.5.9") << 0;
    // This form is what git describe gives for a commit after a tag. The third number decides, 9
    // against 10, whatever follows the dash.
    QTest::newRow("between two tags") << QStringLiteral("V1.5.9-3-gabc123") << QStringLiteral("V1.5.10") << -1;
    QTest::newRow("no letter in front") << QStringLiteral("1.5.11") << QStringLiteral("V1.5.9") << 1;
}

void UploadTest::versionsCompareAsNumbersPartByPart()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);

    // Reduces the result to -1, 0 or 1, so the test relies on its sign and not on how large it is.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(sign(compareReleaseVersions(a, b)), order);
    // With the arguments swapped the sign has to turn round. A comparison that favoured one side
    // would pass the first check and fail here.
    QCOMPARE(sign(compareReleaseVersions(b, a)), -order);
}

namespace {

// Sets the start a minute before the renewal, so the two times differ and could not be mixed up
// unnoticed. User and release are the same for every holder made here.
LeaseHolder holderNamed(const QString &workstation, qint64 processId, const QDateTime &renewed)
{
    LeaseHolder holder;
    holder.workstation = workstation;
    holder.user = QStringLiteral("desk2");
    holder.processId = processId;
    holder.release = QStringLiteral("V1.5.9");
    holder.started = renewed.addSecs(-60);
    holder.renewed = renewed;
    return holder;
}

// Builds the lease file by hand, one key=value line per field. The tests compare it byte for byte
// with what ShareLease writes, so names, order and time format all count.
QByteArray leaseFileOf(const LeaseHolder &holder)
{
    return QStringLiteral("workstation=%1\nuser=%2\nprocess=%3\nrelease=%4\nstarted=%5\nrenewed=%6\n")
        .arg(holder.workstation, holder.user, QString::number(holder.processId), holder.release,
             holder.started.toString(Qt::ISODate), holder.renewed.toString(Qt::ISODate))
        .toUtf8();
}

} // namespace

// Lets the nested enum serve as a data column, as PublishResult does above.
Q_DECLARE_METATYPE(ShareLease::Taking::Outcome)

void UploadTest::leaseIsTakenOnlyFromAnUploadThatStoppedRenewing_data()
{
    // A row gives the lease file that is found and what an attempt to take the lease has to
    // answer. holderGone separates a lease taken because its process has ended from one taken
    // because of its age.
    QTest::addColumn<QByteArray>("existing");  // the lease file found; empty: none
    QTest::addColumn<ShareLease::Taking::Outcome>("outcome");
    QTest::addColumn<bool>("holderGone");

    // A fixed time, so that ages are exact and the test does not depend on the clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    const QString elsewhere = QStringLiteral("desk-2-elsewhere");
    // Asked from the same function that names the holder when a lease is taken, so that it matches
    // the machine the test runs on.
    const QString here = leaseHolderOfThisProcess(QString(), now).workstation;
    // A process id no system hands out.
    const qint64 ended = 0x7ffffff0;
    QTest::newRow("no lease") << QByteArray() << ShareLease::Taking::Outcome::Taken << false;
    // The process number says nothing for another desk, since only the processes of this one can
    // be looked up. There the time of the last renewal decides.
    QTest::newRow("renewed a minute ago on another desk")
        << leaseFileOf(holderNamed(elsewhere, 4242, now.addSecs(-60))) << ShareLease::Taking::Outcome::Held << false;
    // This row and the next lie five seconds on either side of the takeover age. They follow the
    // constant, so changing it needs no change here.
    QTest::newRow("renewed just under the takeover age ago")
        << leaseFileOf(holderNamed(elsewhere, 4242, now.addSecs(-ShareLease::takeoverSeconds + 5)))
        << ShareLease::Taking::Outcome::Held << false;
    QTest::newRow("not renewed for longer than the takeover age")
        << leaseFileOf(holderNamed(elsewhere, 4242, now.addSecs(-ShareLease::takeoverSeconds - 5)))
        << ShareLease::Taking::Outcome::TakenOver << false;
    // Renewed five seconds ago, so by its age the lease would still be held. It is taken over
    // because its process no longer runs on this desk.
    QTest::newRow("a process of this desk that has ended")
        << leaseFileOf(holderNamed(here, ended, now.addSecs(-5))) << ShareLease::Taking::Outcome::TakenOver << true;
    // Uses the test's own process number, the one process that is certain to be running here.
    QTest::newRow("a running process of this desk")
        << leaseFileOf(holderNamed(here, QCoreApplication::applicationPid(), now.addSecs(-5)))
        << ShareLease::Taking::Outcome::Held << false;
    // Being written by its creator at this moment: judged by its file's time.
    QTest::newRow("unreadable and written just now") << QByteArray("workstation=desk") << ShareLease::Taking::Outcome::Held
                                                     << false;
}

void UploadTest::leaseIsTakenOnlyFromAnUploadThatStoppedRenewing()
{
    QFETCH(QByteArray, existing);
    QFETCH(ShareLease::Taking::Outcome, outcome);
    QFETCH(bool, holderGone);

    // A content without "renewed=" stands for a file that is still being written. The empty
    // content is not meant, since that stands for no file at all.
    const bool unreadable = !existing.isEmpty() && !existing.contains("renewed=");
    // The file's own time decides only for an unreadable one, and that is
    // the time of writing it: now, for this test.
    const QDateTime now = unreadable ? QDateTime::currentDateTimeUtc() : QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    QTemporaryDir share;
    const QString leasePath = share.filePath(ShareLease::fileName());
    if (!existing.isEmpty())
        FileTree::writeFileAt(leasePath, existing);

    const LeaseHolder self = leaseHolderOfThisProcess(QStringLiteral("V1.5.10"), now);
    {
        // The lease lives in a block of its own, because what happens to the file when it is
        // destroyed is checked after the block.
        ShareLease lease(share.path(), self);
        const ShareLease::Taking taking = lease.take(now);

        QCOMPARE(taking.outcome, outcome);
        QCOMPARE(taking.holderGone, holderGone);
        const bool ours = outcome != ShareLease::Taking::Outcome::Held;
        // Taken or taken over, the file must hold this process's entry and no rest of the old one.
        // Held, it must be untouched to the byte.
        QCOMPARE(FileTree::readFile(leasePath), ours ? leaseFileOf(self) : existing);
        // When a readable lease was found, the answer names its holder, also when the lease was
        // taken from it.
        if (!existing.isEmpty() && !unreadable)
            QCOMPARE(taking.previous.has_value(), true);
        // The lease file has to be the only entry, so nothing that was needed while taking the
        // lease may stay beside it.
        QCOMPARE(FileTree::entries(share.path()), QStringList{ShareLease::fileName()});
    }
    // Given up at the end only when it was this upload's.
    QCOMPARE(QFileInfo::exists(leasePath), outcome == ShareLease::Taking::Outcome::Held);
}

// Plays both sides in one process: the lease renews itself once, then the file is overwritten as
// another desk would do it.
void UploadTest::renewalNoticesTheLeaseWasTakenOver()
{
    QTemporaryDir share;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    ShareLease lease(share.path(), leaseHolderOfThisProcess(QStringLiteral("V1.5.10"), now));
    QCOMPARE(lease.take(now).outcome, ShareLease::Taking::Outcome::Taken);
    QVERIFY(lease.renew(now.addSecs(ShareLease::renewalSeconds)));
    // The fixed time is 2027-01-15T08:00:00Z, and one renewal period later gives 08:00:30. The
    // literal therefore also fixes renewalSeconds at 30.
    QVERIFY(FileTree::readFile(lease.path()).contains("renewed=2027-01-15T08:00:30Z"));

    // Another desk judged it abandoned and took it.
    const QByteArray other = leaseFileOf(holderNamed(QStringLiteral("desk-2-elsewhere"), 4242, now.addSecs(700)));
    FileTree::writeFileAt(lease.path(), other);

    // The renewal reads whose lease it is before writing. It answers false and leaves the other
    // entry in place, which tells the upload that the share is no longer its own.
    QVERIFY(!lease.renew(now.addSecs(2 * ShareLease::renewalSeconds)));
    // Giving up must also notice that the lease has changed hands, since removing the file would
    // take the lease away from the other desk.
    lease.giveUp();
    QCOMPARE(FileTree::readFile(lease.path()), other);
}

// The output has neither of the two leftover names, so sweeping is not limited to files that this
// upload is about to write.
void UploadTest::leftoversOfCutOffUploadsAreSweptFirst()
{
    ShareWorld world;
    FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "setup");
    QVERIFY(recordCompleteRun(world.staging));
    const QString installerLeft = world.repository + QStringLiteral("/old_installer.exe.uploading");
    const QString archiveLeft = world.repository + QStringLiteral("/repository/RuntimeEnv/1.0content.7z.uploading");
    FileTree::writeFileAt(installerLeft, "half an installer");
    FileTree::writeFileAt(archiveLeft, "half an archive");
    // The complete archive beside the leftover has the same name without the ending, and it must
    // survive the sweep.
    FileTree::writeFileAt(world.repository + QStringLiteral("/repository/RuntimeEnv/1.0content.7z"), "whole archive");

    CollectingLog log;
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);

    // The first two lines are the sweep, before any copy. They are sorted because the order in
    // which the two are found is not what counts.
    QStringList swept = log.lines.mid(0, 2);
    swept.sort();
    // The messages show the network path of the share, though the test made the files through the
    // local folder behind it.
    QCOMPARE(swept, QStringList({QStringLiteral("删除上次上传中断留下的 %1").arg(world.remoteRepository + QStringLiteral("/old_installer.exe.uploading")),
                                 QStringLiteral("删除上次上传中断留下的 %1").arg(world.remoteRepository + QStringLiteral("/repository/RuntimeEnv/1.0content.7z.uploading"))}));
    QCOMPARE(log.lines.mid(2), QStringList({world.copyLine(QStringLiteral("setup.exe")), QStringLiteral("上传完成")}));
    QCOMPARE(leftoverTemporaries(world.shareRoot), QStringList());
    QCOMPARE(FileTree::readFile(world.repository + QStringLiteral("/repository/RuntimeEnv/1.0content.7z")),
             QByteArray("whole archive"));
}

// Both uploads end as complete. The difference is whether the archive on the share is read or
// judged by its size and the .sha1 file beside it.
void UploadTest::verifyRewritesAnArchiveDamagedWithoutChangingItsSize_data()
{
    QTest::addColumn<bool>("verify");
    QTest::newRow("plain upload: judged by its .sha1") << false;
    QTest::newRow("upload --verify: read in full") << true;
}

void UploadTest::verifyRewritesAnArchiveDamagedWithoutChangingItsSize()
{
    QFETCH(bool, verify);

    ShareWorld world;
    QDir().mkpath(world.shareRoot);
    writeRepository(world.output + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "combined metadata");
    QVERIFY(recordCompleteRun(world.staging));
    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    {
        CollectingLog log;
        QCOMPARE(runUpload(world.staging, world.share(), connection, credentials, log), UploadOutcome::Uploaded);
    }
    // One byte of an archive on the share went bad; its size and its .sha1
    // stay.
    const QString onShare = world.repository + QStringLiteral("/repository/RuntimeEnv/1.0content.7z");
    QByteArray damaged = FileTree::readFile(onShare);
    // Changes one byte in place, so the size stays, and leaves the .sha1 file alone. The archive
    // has to be longer than 100 bytes for this.
    damaged[100] = 'x';
    FileTree::writeFileAt(onShare, damaged);

    // Uses the job directly, because options are set on it between its construction and its start.
    UploadJob job(world.staging, world.share(), connection, credentials);
    UploadOptions options;
    options.verifyArchives = verify;
    job.setOptions(options);
    CollectingLog log;
    // Connected before start(), so that no line and no early end can be missed.
    QObject::connect(&job, &Job::line, [&log](const QString &text) { log.appendLine(text); });
    std::optional<UploadOutcome> outcome;
    QObject::connect(&job, &UploadJob::finished, [&outcome](UploadOutcome ended) { outcome = ended; });
    job.start();
    // The job works through the event loop, which this macro keeps running while it waits. The
    // optional stays empty until finished arrives, whatever the outcome is.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);

    QCOMPARE(*outcome, UploadOutcome::Uploaded);
    const QString copyLine = world.copyLine(QStringLiteral("repository/RuntimeEnv/1.0content.7z"));
    // With verify the archive is written again and has a copy line ending in 1. Without it there
    // is no such line, because the file counts as unchanged.
    QCOMPARE(log.lines.contains(copyLine), verify);
    const QByteArray source = FileTree::readFile(world.output + QStringLiteral("/repository/RuntimeEnv/1.0content.7z"));
    // One comparison covers both rows: the share equals the source again with verify, and the
    // damaged byte is still there without it.
    QCOMPARE(FileTree::readFile(onShare) == source, verify);
}

// Size and the presence of the files are checked in every row; inFull adds the hashing of the data
// archives. The two rows with the same damage differ in that flag alone.
void UploadTest::readBackNamesEveryArchiveNotAsStated_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("inFull");
    QTest::addColumn<QString>("expectedLine");  // {repository} for the repository folder; empty: reads back whole

    // {repository} stays in the text until the temporary folder is known. %1 and %2 are filled
    // here with the archive and the reason.
    const QString line = QStringLiteral("上传失败：发布服务器上的 {repository}/%1 读回时与 Updates.xml 不符：%2");
    QTest::newRow("whole") << QString() << false << QString();
    QTest::newRow("archive missing") << QStringLiteral("remove archive") << false
                                     << line.arg(QStringLiteral("Starlingcraft/V1.5.2.3.4content.7z"), QStringLiteral("文件不存在"));
    QTest::newRow("its .sha1 missing") << QStringLiteral("remove checksum") << false
                                       << line.arg(QStringLiteral("Starlingcraft/V1.5.2.3.4content.7z"), QStringLiteral("旁边没有 .sha1 文件"));
    QTest::newRow("archive of another size") << QStringLiteral("grow archive") << false
                                             << line.arg(QStringLiteral("Starlingcraft/V1.5.2.3.4content.7z"), QStringLiteral("大小与上传的文件不同"));
    // Found although inFull is false: the metadata archive is compared with Updates.xml by its
    // hash in the shorter check too.
    QTest::newRow("metadata archive unlike Updates.xml") << QStringLiteral("damage metadata") << false
                                                         << line.arg(nextMetadataName(), QStringLiteral("SHA-1 与 Updates.xml 中写的不同"));
    // Size and .sha1 file are as uploaded, and without inFull nothing else about a data archive is
    // compared, so this reads back as whole.
    QTest::newRow("same-size damage, judged by size and .sha1") << QStringLiteral("damage archive") << false << QString();
    QTest::newRow("same-size damage, read in full") << QStringLiteral("damage archive") << true
                                                    << line.arg(QStringLiteral("Starlingcraft/V1.5.2.3.4content.7z"), QStringLiteral("SHA-1 与它的 .sha1 文件中写的不同"));
}

void UploadTest::readBackNamesEveryArchiveNotAsStated()
{
    QFETCH(QString, damage);
    QFETCH(bool, inFull);
    QFETCH(QString, expectedLine);

    QTemporaryDir folder;
    const QString repository = folder.filePath(QStringLiteral("repository"));
    writeRepository(repository, nextReleaseComponents(), nextMetadataName(), "combined metadata");
    // The sizes are noted before the damage is done, under paths relative to the repository
    // folder. They stand for what the upload sent.
    QHash<QString, qint64> uploaded;
    for (const QString &file : FileTree::filesBelow(repository))
        uploaded.insert(file, QFileInfo(repository + QLatin1Char('/') + file).size());
    const QString archive = repository + QStringLiteral("/Starlingcraft/V1.5.2.3.4content.7z");
    if (damage == QLatin1String("remove archive"))
        QVERIFY(QFile::remove(archive));
    else if (damage == QLatin1String("remove checksum"))
        QVERIFY(QFile::remove(archive + QStringLiteral(".sha1")));
    else if (damage == QLatin1String("grow archive"))
        FileTree::writeFileAt(archive, FileTree::readFile(archive) + "more");
    else if (damage == QLatin1String("damage metadata"))
        FileTree::writeFileAt(repository + QLatin1Char('/') + nextMetadataName(), "combined metadatX");
    else if (damage == QLatin1String("damage archive"))
        FileTree::writeFileAt(archive, QByteArray(FileTree::readFile(archive).size(), 'x'));

    CollectingLog log;
    const ReadBack result = readBackRepository(repository, uploaded, inFull, log);

    // An empty expected line means that the repository reads back whole; then the log must be
    // empty as well.
    QCOMPARE(result, expectedLine.isEmpty() ? ReadBack::Whole : ReadBack::Damaged);
    QCOMPARE(log.lines, expectedLine.isEmpty() ? QStringList()
                                               : QStringList{QString(expectedLine).replace(QStringLiteral("{repository}"), repository)});
}

namespace {

// An upload whose share needs a connection, with the password of its
// account in a store that answers only when the test lets it.
struct PendingLookUpWorld
{
    // The connection is given the address of log, so log has to be declared ahead of it. The share
    // is hidden and the password stored, and then the store is told to hold back its answers.
    PendingLookUpWorld()
        : connection(true, &log)
    {
        FileTree::writeFileAt(world.output + QStringLiteral("/setup.exe"), "installer");
        // Kept in a field for the test to check, because a QVERIFY at this point would leave the
        // constructor and not the test.
        recorded = recordCompleteRun(world.staging);
        world.hideShareBehind(connection);
        credentials.store(QStringLiteral("Starlingcraft release share"), QStringLiteral("builder"),
                          QStringLiteral("s3cret"));
        credentials.answerLater();
    }

    // Started and followed; returns once the look-up is under way.
    bool startUntilLookUp(UploadJob &job)
    {
        // The lambdas hold a pointer to this object, so it has to outlive the job. The tests
        // declare it before the job for that reason.
        QObject::connect(&job, &Job::line, [this](const QString &text) { log.appendLine(text); });
        QObject::connect(&job, &UploadJob::finished, [this](UploadOutcome ended) { outcomes.append(ended); });
        job.start();
        // Also stops waiting when the job ends early, so that a refusal does not cost the full
        // thirty seconds. The second condition then turns such an end into false.
        return QTest::qWaitFor([this] { return credentials.pendingCount() == 1 || !outcomes.isEmpty(); }, 30000)
            && outcomes.isEmpty();
    }

    ShareWorld world;
    bool recorded = false;
    CollectingLog log;
    FakeShareConnection connection;
    FakeCredentialStore credentials;
    QList<UploadOutcome> outcomes;
};

} // namespace

// The job stays alive after the cancellation, so the late answer still finds a receiver, and it is
// up to the job to ignore it.
void UploadTest::stopDuringThePasswordLookUpEndsAtOnceAndDropsTheLateAnswer()
{
    PendingLookUpWorld lookUp;
    QVERIFY(lookUp.recorded);
    UploadJob job(lookUp.world.staging, lookUp.world.share(QStringLiteral("builder")), lookUp.connection,
                  lookUp.credentials);
    QVERIFY(lookUp.startUntilLookUp(job));

    // The window's "yes, exit" and the command's interrupt both come down to
    // this; the keyring has not answered and may never do so.
    job.cancel();
    // Cancelling may report its end through the event loop, so the test waits for it. The look-up
    // is still unanswered while it does.
    QVERIFY(QTest::qWaitFor([&] { return !lookUp.outcomes.isEmpty(); }, 30000));
    QCOMPARE(lookUp.outcomes, QList<UploadOutcome>{UploadOutcome::Cancelled});
    QCOMPARE(lookUp.log.lines, QStringList{QStringLiteral("上传已取消")});

    // The keyring answers after all, while the job is still there.
    QCOMPARE(lookUp.credentials.answerPending(), 1);
    // Gives the event loop time to deliver whatever the late answer might set off. Without this
    // the checks below could run too early and pass for that reason.
    QTest::qWait(100);
    // The count is still one: the late answer brings no second end, no further line and no
    // connection.
    QCOMPARE(lookUp.outcomes.size(), 1);
    QCOMPARE(lookUp.log.lines, QStringList{QStringLiteral("上传已取消")});
    QVERIFY(lookUp.connection.connects.isEmpty());
    QVERIFY(!QFileInfo::exists(lookUp.world.unmountedRepository() + QStringLiteral("/setup.exe")));
}

// Here the job is destroyed while the look-up is open, which is why it is held by a pointer and
// not as a local object.
void UploadTest::uploadGoneDuringThePasswordLookUpIsNeverAnswered()
{
    PendingLookUpWorld lookUp;
    QVERIFY(lookUp.recorded);
    auto job = std::make_unique<UploadJob>(lookUp.world.staging, lookUp.world.share(QStringLiteral("builder")),
                                           lookUp.connection, lookUp.credentials);
    QVERIFY(lookUp.startUntilLookUp(*job));

    job.reset();
    // The store has nobody left to answer, so the count is 0, against 1 in the test above where
    // the job still existed.
    QCOMPARE(lookUp.credentials.answerPending(), 0);
    QTest::qWait(100);
    // A job that is destroyed reports no end. The lambda would otherwise have added an outcome to
    // the list.
    QVERIFY(lookUp.outcomes.isEmpty());
    QVERIFY(lookUp.connection.connects.isEmpty());
}

namespace {

// The window, started in a working folder of the test's own whose
// settings.ini names a local folder as the release server.
class WindowWorld
{
public:
    // The window reads settings.ini from the working folder, so the folder is changed and the file
    // written before the window is made. The ShareWorld has to outlive this object.
    explicit WindowWorld(const ShareWorld &share)
        : m_previousFolder(QDir::currentPath())
    {
        QDir::setCurrent(share.root.path());
        QSettings settings(QStringLiteral("settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("folder/package"), share.staging);
        settings.setValue(QStringLiteral("publish/server"), share.server);
        // Writes the settings to disk now. The QSettings object is still alive when the window is
        // made and might otherwise hold them back.
        settings.sync();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
    }
    ~WindowWorld()
    {
        // The window goes first, while its working folder is still the current one. Restoring the
        // folder afterwards also keeps the next test from starting in a folder that has been
        // removed.
        m_window.reset();
        QDir::setCurrent(m_previousFolder);
    }

    MainWindow &window() { return *m_window; }

    // Widgets are found by their object names, and a wrong name gives a null pointer. The names
    // used in the tests must therefore match those in the window.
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

// Two staging folders are ready for upload, one from the settings and one typed in later. Both
// have a record, so the choice between them depends on nothing but the text field.
void UploadTest::windowUploadsTheStagingFolderShownAtTheClick()
{
    ShareWorld share;
    QDir().mkpath(share.shareRoot);
    FileTree::writeFileAt(share.output + QStringLiteral("/from-saved-folder.exe"));
    const QString picked = share.root.path() + QStringLiteral("/picked");
    FileTree::writeFileAt(picked + QStringLiteral("/output/from-picked-folder.exe"));
    QVERIFY(recordCompleteRun(share.staging));
    QVERIFY(recordCompleteRun(picked));

    WindowWorld world(share);
    auto *upload = world.find<QPushButton>("pb_upload");
    // Shows that the window did load the saved folder; otherwise the change below would not prove
    // that the field wins over the settings.
    QCOMPARE(world.find<QLineEdit>("le1")->text(), share.staging);
    world.find<QLineEdit>("le1")->setText(picked);
    // Enabled by hand, because no packaging has run in this window.
    upload->setEnabled(true);
    clickAndWait(upload);

    QVERIFY(QFileInfo::exists(share.repository + QStringLiteral("/from-picked-folder.exe")));
    QVERIFY(!QFileInfo::exists(share.repository + QStringLiteral("/from-saved-folder.exe")));
    // The console is compared at its end, so lines that the window wrote earlier do not matter.
    QVERIFY(world.console().endsWith(QStringLiteral("copy %1/output/from-picked-folder.exe 1\n上传完成").arg(picked)));
}

void UploadTest::windowDisablesBothButtonsWhileUploading()
{
    ShareWorld share;
    QDir().mkpath(share.shareRoot);
    FileTree::writeFileAt(share.output + QStringLiteral("/setup.exe"));
    QVERIFY(recordCompleteRun(share.staging));

    WindowWorld world(share);
    auto *package = world.find<QPushButton>("pb_package");
    auto *upload = world.find<QPushButton>("pb_upload");
    upload->setEnabled(true);

    // Delivered by the event processing of the copy, that is while the
    // upload runs.
    bool seen = false;
    // Both start as true, the value that fails the checks below, so a call that never came could
    // not pass as a disabled button.
    bool packageEnabledDuring = true;
    bool uploadEnabledDuring = true;
    // Queued before the click. It is delivered when events are next processed, which happens
    // inside the upload and lets the test look at the buttons from there.
    QMetaObject::invokeMethod(
        &world.window(),
        [&] {
            seen = true;
            packageEnabledDuring = package->isEnabled();
            uploadEnabledDuring = upload->isEnabled();
        },
        Qt::QueuedConnection);
    clickAndWait(upload);

    QVERIFY2(seen, "the upload processed events");
    QVERIFY(!packageEnabledDuring);
    QVERIFY(!uploadEnabledDuring);
    // Both buttons have to be usable again afterwards, or the window would have to be restarted
    // for the next run.
    QVERIFY(package->isEnabled());
    QVERIFY(upload->isEnabled());
    QVERIFY(world.console().endsWith(QStringLiteral("上传完成")));
}

void UploadTest::closingTheWindowDuringAnUploadAsksFirst_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("no: the upload goes on to its end") << false;
    QTest::newRow("yes: no further file, the previous repository stays") << true;
}

// Answers the question from inside the running upload. Up to the answer both rows do the same.
void UploadTest::closingTheWindowDuringAnUploadAsksFirst()
{
    QFETCH(bool, quit);

    ShareWorld share;
    // A plain text stands for the earlier index, which makes it easy to see whether the upload
    // replaced it.
    FileTree::writeFileAt(share.repository + QStringLiteral("/repository/Updates.xml"), "previous release");
    FileTree::writeFileAt(share.output + QStringLiteral("/online_installer_V1.5.8"), "installer");
    FileTree::writeFileAt(share.output + QStringLiteral("/repository/Starlingcraft/1.5.8content.7z"), "archive");
    FileTree::writeFileAt(share.output + QStringLiteral("/repository/Updates.xml"), "<Updates>new release</Updates>");
    QVERIFY(recordCompleteRun(share.staging));

    // Closing the only window would otherwise make the application quit, and the event loops that
    // the rest of this program waits in would end with it.
    QApplication::setQuitOnLastWindowClosed(false);
    WindowWorld world(share);
    auto *upload = world.find<QPushButton>("pb_upload");
    upload->setEnabled(true);

    QString question;
    // Delivered at the upload's first event pass, before its first file.
    QMetaObject::invokeMethod(
        &world.window(),
        [&] {
            // Set up before close(), because close() does not return until the question is
            // answered. The timer fires in the event loop of that question and finds the box open.
            QTimer::singleShot(0, [&] {
                // If no box is open the lambda returns, question stays empty, and the comparison
                // after the upload fails with a clear difference.
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                question = box->text();
                box->button(quit ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            world.window().close();
        },
        Qt::QueuedConnection);
    clickAndWait(upload);

    QCOMPARE(question, QStringLiteral("上传正在进行，确定要退出吗？"));
    const QString updatesOnShare = share.repository + QStringLiteral("/repository/Updates.xml");
    // After "yes" not even the first file has arrived, since the question came before it, and the
    // window is gone. After "no" the upload runs to its end, and the window stays open.
    if (quit) {
        QVERIFY(world.console().endsWith(QStringLiteral("上传已取消")));
        QCOMPARE(FileTree::readFile(updatesOnShare), QByteArray("previous release"));
        QVERIFY(!QFileInfo::exists(share.repository + QStringLiteral("/online_installer_V1.5.8")));
        QVERIFY(!world.window().isVisible());
    } else {
        QVERIFY(world.console().endsWith(QStringLiteral("上传完成")));
        QCOMPARE(FileTree::readFile(updatesOnShare), QByteArray("<Updates>new release</Updates>"));
        QVERIFY(world.window().isVisible());
    }
    // Holds for both answers: a stopped upload must not leave a temporary copy on the share
    // either.
    QVERIFY(leftoverTemporaries(share.repository).isEmpty());
}

namespace {

// The sample release in the window, with a local folder standing in for the
// release server.
class SampleUploadWorld
{
public:
    // sample is built from m_root, so m_root has to be declared before it. That is why the private
    // section stands between two public ones.
    SampleUploadWorld()
        : sample(m_root.filePath(QStringLiteral("sample")))
    {
        QDir().mkpath(releaseHost() + QStringLiteral("/download"));
        // The settings are a local object: QSettings writes them out when it is destroyed at the
        // end of this constructor, before a window is made from the sample.
        QSettings settings(sample.folder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(releaseServerKey(), localShareServer(releaseHost()));
    }

    // Lies in the sample's own folder beside the staging folder, so it is removed together with
    // the rest.
    QString releaseHost() const { return sample.folder() + QStringLiteral("/release-host"); }
    QString shareRepository() const { return releaseHost() + QStringLiteral("/download/repository"); }
    QString output() const { return StagingLayout(sample.stagingFolder()).output; }
    // The record lies beside the output folder and not in it, so it is not among the files to be
    // uploaded.
    QString record() const { return StagingLayout(sample.stagingFolder()).record; }

private:
    QTemporaryDir m_root;

public:
    SampleRelease sample;
};

// Goes through the window's children by object name, as the tests here need the button itself and
// not just its state.
QPushButton *uploadButton(SampleWindow &window)
{
    return window.window().findChild<QPushButton *>(QStringLiteral("pb_upload"));
}

} // namespace

// Goes through a real packaging run in the window, so the record that the upload compares with is
// the one the window itself left.
void UploadTest::windowRefusesAnOutputChangedAfterItsRun()
{
    SampleUploadWorld world;
    SampleWindow window(world.sample);
    window.package();
    QVERIFY(window.uploadEnabled());
    const QString installer = world.output() + QStringLiteral("/offline_installer_") + SampleRelease::versionString();
    // Changed after the run has ended and the button is enabled, which is the moment at which only
    // a comparison with the record can notice it.
    FileTree::writeFileAt(installer, "installer, patched by hand\n");

    clickAndWait(uploadButton(window));

    const QStringList lines = window.consoleLines();
    // Takes the last two lines, because the console also holds the lines of the packaging run
    // before them.
    QCOMPARE(lines.mid(lines.size() - 2),
             QStringList({QStringLiteral("打包完成后被改动：") + installer,
                          QStringLiteral("上传失败：output 中有 1 个文件与发布记录 %1 不一致，请重新打包").arg(world.record())}));
    // Not even the repository folder was made on the share, although the share itself was within
    // reach.
    QVERIFY(!QFileInfo::exists(world.shareRepository()));
}

// Packages once and uploads twice. The second upload must find the same four files on the share
// and leave them alone.
void UploadTest::windowUploadsAnUnchangedReleaseOnlyOnce()
{
    SampleUploadWorld world;
    SampleWindow window(world.sample);
    window.package();
    clickAndWait(uploadButton(window));
    QCOMPARE(window.consoleLines().constLast(), QStringLiteral("上传完成"));

    // The run that completed left its record beside output, naming every file.
    const RecordReading reading = readReleaseRecord(world.record());
    QCOMPARE(reading.result, RecordReading::Result::Read);
    QVERIFY(reading.record.complete());
    // The paths are collected and sorted to be compared with the files that are really there, so a
    // file missing from the record shows as well as one too many in it.
    QStringList recorded;
    for (const RecordedFile &file : *reading.record.files)
        recorded.append(file.path);
    recorded.sort();
    QCOMPARE(recorded, FileTree::filesBelow(world.output()));
    // The record is meant for this machine; it must not reach the share together with the files it
    // describes.
    QVERIFY(!FileTree::filesBelow(world.shareRepository()).contains(QStringLiteral("release-record.json")));

    ageFilesBelow(world.shareRepository());
    const FileStates before = fileStatesBelow(world.shareRepository());
    // Marks where the second upload begins in a console that goes on growing.
    const int linesBefore = window.consoleLines().size();
    clickAndWait(uploadButton(window));

    const QString version = SampleRelease::versionString();
    QCOMPARE(window.consoleLines().mid(linesBefore),
             QStringList({QStringLiteral("copy %1/offline_installer_%2 unchanged").arg(world.output(), version),
                          QStringLiteral("copy %1/online_installer_%2 unchanged").arg(world.output(), version),
                          QStringLiteral("copy %1/SHA256SUMS.txt unchanged").arg(world.output()),
                          QStringLiteral("copy %1/repository/Updates.xml unchanged").arg(world.output()),
                          QStringLiteral("上传完成")}));
    QCOMPARE(fileStatesBelow(world.shareRepository()), before);
}

// The first release is complete and on the share. The second run is stopped halfway, which leaves
// an output that must not replace it.
void UploadTest::windowRefusesTheOutputOfACancelledRun()
{
    SampleUploadWorld world;
    SampleWindow window(world.sample);
    window.package();
    clickAndWait(uploadButton(window));
    const FileStates published = fileStatesBelow(world.shareRepository());
    QVERIFY(!published.isEmpty());

    // The next run of the same version is stopped while repogen compresses,
    // as closing the window and answering yes stops it.
    StandInTools &tools = world.sample.tools();
    // Set after the first run, which needed a repogen that comes to an end. This one keeps running
    // until it is stopped.
    tools.setMode(QStringLiteral("repogen"), QStringLiteral("hang"));
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The calls of both runs are counted together, and the first belongs to the run that
        // completed. From the second on, the tool is known to be at work.
        if (tools.calls(QStringLiteral("repogen")).size() < 2)
            return;
        // The job is looked up at each tick, since it exists only while a run is under way. The
        // timer goes on until package() returns, so a cancellation may be asked for more than
        // once.
        if (auto *job = window.window().findChild<PackagingJob *>())
            job->cancel();
    });
    stopper.start(20);
    window.package();
    stopper.stop();

    QCOMPARE(window.consoleLines().constLast(), QStringLiteral("打包已取消"));
    QVERIFY(!window.uploadEnabled());
    // The record of the first run must be gone too. If it were still there, it would speak for an
    // output that the second run has already begun to change.
    QVERIFY(!QFileInfo::exists(world.record()));
    // The button stays off after such a run; an upload that starts anyway
    // (a later session, a copy of the staging folder) still refuses.
    uploadButton(window)->setEnabled(true);
    clickAndWait(uploadButton(window));

    QCOMPARE(window.consoleLines().constLast(),
             QStringLiteral("上传失败：没有发布记录 %1，output 不是一次完成的打包留下的；请重新打包").arg(world.record()));
    // Compares the whole share with its state after the first upload, so an added file would be
    // noticed as well as a changed one.
    QCOMPARE(fileStatesBelow(world.shareRepository()), published);
}

// The same refusal as in the test without a window, seen here through the console the operator
// reads.
void UploadTest::windowRefusesARepositoryWithAnEmptyArchive()
{
    ShareWorld share;
    QDir().mkpath(share.shareRoot);
    writeRepository(share.output + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "combined metadata");
    // What a repogen stopped while compressing leaves behind.
    const QString archive = share.output + QStringLiteral("/repository/Starlingcraft/V1.5.2.3.4content.7z");
    // The archive is emptied before the run is recorded. Afterwards the record would already
    // refuse it as changed, and the empty file would not be reached.
    FileTree::writeFileAt(archive, QByteArray());
    QVERIFY(recordCompleteRun(share.staging));

    WindowWorld world(share);
    auto *upload = world.find<QPushButton>("pb_upload");
    upload->setEnabled(true);
    clickAndWait(upload);

    QVERIFY2(world.console().endsWith(
                 QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：文件是空的").arg(archive)),
             qPrintable(world.console()));
    QVERIFY(!QFileInfo::exists(share.repository));
}

void UploadTest::windowSaysWhenAFullShareLeftItsUpdateInformationBehind()
{
    ShareWorld share;
    // Declared after share and therefore destroyed before it, so the small file system is gone by
    // the time the temporary folder below it is removed.
    SmallShare small(share.shareRoot, 1024 * 1024);
    // Mounting may not be possible for this user or on this system; the skip then gives the reason
    // instead of a failure.
    if (!small.mounted())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: %1").arg(small.failure())));
    writeRepository(share.repository + QStringLiteral("/repository"), previousReleaseComponents(),
                    previousMetadataName(), "previous metadata");
    const QByteArray previousIndex = FileTree::readFile(share.repository + QStringLiteral("/repository/Updates.xml"));
    writeRepository(share.output + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "next metadata");
    QVERIFY(recordCompleteRun(share.staging));
    // Comes after the previous release has been written, because that takes up room too. The space
    // left is enough for part of the next release but not for all of it.
    QVERIFY(small.leaveFree(freeBytesForTheNextRelease));

    WindowWorld world(share);
    auto *upload = world.find<QPushButton>("pb_upload");
    upload->setEnabled(true);
    clickAndWait(upload);

    // The room runs out at RuntimeEnv's metadata archive, when two files of the same name have
    // already been replaced. This is the state in which the share and its Updates.xml may no
    // longer match.
    QVERIFY2(world.console().endsWith(share.copyLine(QStringLiteral("repository/RuntimeEnv/1.0meta.7z"), 0)
                                      + QLatin1Char('\n') + lineOfTheFullShare()),
             qPrintable(world.console()));
    QCOMPARE(FileTree::readFile(share.repository + QStringLiteral("/repository/Updates.xml")), previousIndex);
    // The copy that did not fit must be cleared away, which also gives back the room it had taken.
    QCOMPARE(leftoverTemporaries(share.shareRoot), QStringList());
}


void UploadTest::windowAsksBeforeUploadingAnOlderRelease_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("否: the share keeps the newer release") << false;
    QTest::newRow("是: the older release is uploaded") << true;
}

// The share gets the newer release and the output the older one, the other way round from the
// tests before. The versions come from the two indexes.
void UploadTest::windowAsksBeforeUploadingAnOlderRelease()
{
    QFETCH(bool, yes);

    ShareWorld share;
    const QString shareIndex = share.repository + QStringLiteral("/repository/Updates.xml");
    writeRepository(share.repository + QStringLiteral("/repository"), nextReleaseComponents(), nextMetadataName(),
                    "newer metadata");
    const QByteArray newer = FileTree::readFile(shareIndex);
    writeRepository(share.output + QStringLiteral("/repository"), previousReleaseComponents(), previousMetadataName(),
                    "older metadata");
    QVERIFY(recordCompleteRun(share.staging));

    WindowWorld world(share);
    auto *upload = world.find<QPushButton>("pb_upload");
    upload->setEnabled(true);
    clickAndWait(upload);

    // The first attempt has already ended as failed when the question is asked. A "yes" therefore
    // starts a new upload and does not resume the first.
    QVERIFY(world.console().endsWith(QStringLiteral("上传失败：要上传的 V1.5.2.3.3 比发布服务器上的 V1.5.2.3.4 旧")));
    QMessageBox *question = nullptr;
    // The box appears through the event loop after the upload has ended, so the test tries again
    // until it is there. The extra parentheses hold the assignment together within the macro.
    QTRY_VERIFY((question = world.find<QMessageBox>("olderReleaseQuestion")) != nullptr);
    QCOMPARE(question->text(), QStringLiteral("要上传的 V1.5.2.3.3 比发布服务器上的 V1.5.2.3.4 旧。仍然上传吗？"));
    // The captions are checked as well, since standard buttons would otherwise carry whatever text
    // Qt gives them.
    QCOMPARE(question->button(QMessageBox::Yes)->text(), QStringLiteral("是"));
    QCOMPARE(question->button(QMessageBox::No)->text(), QStringLiteral("否"));
    // Read while the question is still open: nothing may have changed on the share before the
    // answer.
    QCOMPARE(FileTree::readFile(shareIndex), newer);

    question->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    // The answer "yes" starts another upload, which has to end before the console and the share
    // are looked at.
    waitForWindowWork(world.window());

    if (yes) {
        QVERIFY(world.console().endsWith(QStringLiteral("上传完成")));
        // Uploading an older release on request leaves a line in the log, so it can be seen later
        // that the operator was asked.
        QVERIFY(world.console().contains(QStringLiteral("要上传的 V1.5.2.3.3 比发布服务器上的 V1.5.2.3.4 旧，按要求仍然上传")));
        QCOMPARE(FileTree::readFile(shareIndex), FileTree::readFile(share.output + QStringLiteral("/repository/Updates.xml")));
    } else {
        QCOMPARE(FileTree::readFile(shareIndex), newer);
    }
    // The button is usable again after either answer.
    QVERIFY(upload->isEnabled());
}

// The window tests need a QApplication, which this macro creates. It serves the tests without a
// window as well, since they also rely on an event loop.
QTEST_MAIN(UploadTest)
#include "tst_upload.moc"
