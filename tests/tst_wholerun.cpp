#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "publish/UploadOrder.h"
#include "support/ActingUser.h"
#include "support/FileTimes.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"

#include "app/MainWindow.h"
#include "settings/AppSettings.h"
#include "support/WindowWork.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The closing console line of a run in which no step failed. Tests compare the last line with it
// to tell success from the line that lists failed steps.
const QString finishedLine = QStringLiteral("打包完成,可上传至服务器");
// The sample window turns the proof off: the stand-in repogen makes no archives.
const QString notProvedLine =
    QStringLiteral("settings.ini中的installer/verify=false：没有读回校验安装包，此次发布未经证明包含全部安装内容");

// The sample in a folder of the test's own, with build-2 the newest
// plug-in build on its share.
struct WholeRunFixture
{
    // The sample is built inside the temporary folder, so that folder has to exist first. The
    // order of the members below ensures it, not the order written here.
    WholeRunFixture()
        : sample(folder.path())
    {
        // Both builds are written during setup and could carry nearly the same time. Moving
        // build-1 back leaves no doubt that build-2 is the newer one.
        shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
    }

    QString staging(const QString &relative) const { return sample.stagingFolder() + QLatin1Char('/') + relative; }
    QString payload() const { return staging(QStringLiteral("packages/Starlingcraft/data")); }
    QString runtime() const { return staging(QStringLiteral("packages/RuntimeEnv/data/RuntimeEnv")); }

    // Appends "[installer]" and the entry to the settings.ini the window
    // reads when a run starts, as an operator types them.
    bool addToInstallerGroup(const QByteArray &entry) const
    {
        // The leading line break keeps the group header on a line of its own even if the file does
        // not end with one. The file closes when this function returns, so the entry is on disk
        // before the caller starts a run. A failed open or write gives false.
        QFile settings(sample.folder() + QStringLiteral("/settings.ini"));
        return settings.open(QIODevice::Append) && settings.write("\n[installer]\n" + entry + '\n') > 0;
    }

    // What each start of the tool saw: "<working folder> | <arguments>".
    QStringList callsOf(const QString &tool)
    {
        // Arguments are joined with single spaces, so "-p packages" as one argument or as two
        // looks the same here. Use the calls themselves where that difference matters.
        QStringList calls;
        for (const StandInCall &call : sample.tools().calls(tool))
            calls.append(call.workingFolder + QStringLiteral(" | ") + call.arguments.join(QLatin1Char(' ')));
        return calls;
    }

    // Must stay declared before the sample: members are built in this order and destroyed in
    // reverse, so the folder outlives the sample that lies in it.
    QTemporaryDir folder;
    SampleRelease sample;
};

// The console from the run's first line on; what the window wrote at start
// is not this run's business.
QStringList runLines(const SampleWindow &window)
{
    // The first line that starts with 清空 ("emptied") marks the beginning. If a window has run
    // twice, the result therefore starts at the first run. Without such a line the whole console
    // comes back, and a failing comparison then shows everything that was written.
    const QStringList lines = window.consoleLines();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QStringLiteral("清空")))
            return lines.mid(i);
    }
    return lines;
}

QStringList standInOutput(const char *tool, const QString &workingFolder)
{
    return {QLatin1String(tool) + QStringLiteral(": working in ") + workingFolder,
            QLatin1String(tool) + QStringLiteral(": standing in for the real tool")};
}

// What is left of the runtime after the run has removed opencv_world452d.dll, pcl_commond.dll and
// tensorflow.dll. The release library opencv_world452.dll differs from a removed one by a single
// letter, so its presence shows that the pruning did not go too far.
const QStringList prunedRuntime{QStringLiteral("opencv_world452.dll"), QStringLiteral("qv_devlnk64.dll"),
                                QStringLiteral("qv_devlnk64.sys")};

} // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in _data
// is not a test itself: it supplies the rows for the slot of the same name without the ending,
// which then runs once per row. Renaming one of such a pair means renaming both.
class WholeRunTest : public QObject
{
    Q_OBJECT

private slots:
    void bothInstallersRunEveryStageInOrder();
    void installerChoicesGateTheInstallerTools_data();
    void installerChoicesGateTheInstallerTools();
    void relativeStagingFolderKeepsTheRuntimeInItsTree();
    void installersHaveTheirChecksumsBesideThem_data();
    void installersHaveTheirChecksumsBesideThem();
    void failedToolWithdrawsAnEarlierUploadReadiness();
    void aFolderThatCannotBeReadIsAFailedStep_data();
    void aFolderThatCannotBeReadIsAFailedStep();
    void compressionLevelComesFromTheSettingsFile_data();
    void compressionLevelComesFromTheSettingsFile();
    void archivesMadeAtOnceComeFromTheSettingsFile_data();
    void archivesMadeAtOnceComeFromTheSettingsFile();
    void someonesFolderIsEmptiedOnlyOnTheOperatorsWord_data();
    void someonesFolderIsEmptiedOnlyOnTheOperatorsWord();
};

// Pins the whole console text of a run with both installers, then the tool calls, then the files.
// A new, missing or moved stage fails the first comparison, so a deliberate change to the stages
// has to be made in this list as well.
void WholeRunTest::bothInstallersRunEveryStageInOrder()
{
    WholeRunFixture fixture;
    const QString staging = fixture.sample.stagingFolder();
    const QString source = fixture.sample.sourceTree();
    const QString build = fixture.sample.folder() + QStringLiteral("/build/Starlingcraft");
    // The console names this folder twice: as built here in the line about the newest path, and
    // through QDir::cleanPath in the copy line. The two can differ, since cleanPath keeps a
    // leading double slash only on platforms with network paths of that form.
    const QString newestPlugins =
        QStringLiteral("//") + fixture.sample.pluginServer() + QStringLiteral("/upload/KORPA/定位插件/V1.5/build-2");
    const QString payload = fixture.payload();

    SampleWindow window(fixture.sample);
    window.chooseInstallers(true, true);
    window.package();

    // The number after a copied path is the outcome, 1 for success and 0 for failure.
    // OutlineTracker.dll appears twice on purpose: first from the product build, then from the
    // share, and the later copy has to win.
    const QStringList expected = QStringList{
        QStringLiteral("清空%1完成").arg(staging),
        QStringLiteral("copy %1/AuxiliaryProgram/Installer/config/config.xml 1").arg(source),
        QStringLiteral("copy %1/AuxiliaryProgram/Installer/packages/RuntimeEnv/meta/package.xml 1").arg(source),
        QStringLiteral("copy %1/AuxiliaryProgram/Installer/packages/Starlingcraft/data/readme.txt 1").arg(source),
        QStringLiteral("copy %1/AuxiliaryProgram/Installer/packages/Starlingcraft/meta/package.xml 1").arg(source),
        QStringLiteral("修改package.xml完成"),
        QStringLiteral("copy Starlingcraft.exe 1"),
        QStringLiteral("copy Starlingcraft.pdb 1"),
        QStringLiteral("copy PhotoScrubber.exe 1"),
        QStringLiteral("copy Qt5Concurrent.dll 1"),
        QStringLiteral("copy qv_devlnk64.dll 1"),
        QStringLiteral("copy qv_devlnk64.sys 1"),
        QStringLiteral("copy Alpha.dll 1"),
        QStringLiteral("copy beta.dll 1"),
        QStringLiteral("copy Gamma.dll 1"),
    } + standInOutput("windeployqt.exe", payload)
      + QStringList{
        QStringLiteral("windeployqt success."),
        QStringLiteral("copy %1/translations/starlingcraft_zh.qm 1").arg(source),
        QStringLiteral("copy %1/Starlingcraft/SimulatorCameraData/camera1.dat 1").arg(source),
        QStringLiteral("copy %1/Plugins/Processors/EdgeFinder.dll 1").arg(build),
        QStringLiteral("copy %1/Plugins/Processors/OutlineTracker.dll 1").arg(build),
        QStringLiteral("轮廓定位最新路径:") + newestPlugins,
        QStringLiteral("copy %1/OutlineTracker.dll 1").arg(QDir::cleanPath(newestPlugins)),
    } + standInOutput("robocopy", payload)
      + QStringList{
        QStringLiteral("robocopy RuntimeEnv success."),
        QStringLiteral("remove opencv_world452d.dll"),
        QStringLiteral("remove pcl_commond.dll"),
        QStringLiteral("remove tensorflow.dll"),
    } + standInOutput("repogen", staging)
      + QStringList{QStringLiteral("repogen repository success.")}
      + standInOutput("binarycreator.exe", staging)
      + QStringList{QStringLiteral("binarycreator online_installer success.")}
      + standInOutput("binarycreator.exe", staging)
      + QStringList{QStringLiteral("binarycreator offline_install success."), notProvedLine, finishedLine};
    QCOMPARE(runLines(window), expected);
    QVERIFY(window.uploadEnabled());

    // windeployqt and robocopy are started in the payload folder, repogen and binarycreator in the
    // staging folder. The latter two get relative paths such as "packages" and
    // "output/repository", which only resolve from there.
    QCOMPARE(fixture.callsOf(QStringLiteral("windeployqt.exe")), QStringList{payload + QStringLiteral(" | Starlingcraft.exe")});
    QCOMPARE(fixture.callsOf(QStringLiteral("robocopy")),
             QStringList{payload + QStringLiteral(" | %1/3rdparty/win/bin/RuntimeEnv %2 /E /NP").arg(source, fixture.runtime())});
    QCOMPARE(fixture.callsOf(QStringLiteral("repogen")),
             QStringList{staging + QStringLiteral(" | -v --update-new-components -p packages output/repository")});
    // With both installers chosen, the offline one is built from the repository that repogen has
    // just made, hence --repository in place of -p packages. That makes repogen a step that must
    // come before it.
    QCOMPARE(fixture.callsOf(QStringLiteral("binarycreator.exe")),
             (QStringList{staging + QStringLiteral(" | -v --online-only -c config/config.xml -p packages "
                                                   "output/online_installer_V1.5.2.3.4"),
                          staging + QStringLiteral(" | -v -c config/config.xml --repository output/repository "
                                                   "output/offline_installer_V1.5.2.3.4")}));

    // This listing puts capitals before small letters, so beta.dll follows Starlingcraft.pdb,
    // while the console above copies Alpha, beta, Gamma. Qt5Core.dll belongs to the payload
    // although no copy line mentions it.
    QCOMPARE(FileTree::filesBelow(payload), (QStringList{
                                      QStringLiteral("Alpha.dll"),
                                      QStringLiteral("Gamma.dll"),
                                      QStringLiteral("PhotoScrubber.exe"),
                                      QStringLiteral("Plugins/Processors/EdgeFinder.dll"),
                                      QStringLiteral("Plugins/Processors/OutlineTracker.dll"),
                                      QStringLiteral("Qt5Concurrent.dll"),
                                      QStringLiteral("Qt5Core.dll"),
                                      QStringLiteral("SimulatorCameraData/camera1.dat"),
                                      QStringLiteral("Starlingcraft.exe"),
                                      QStringLiteral("Starlingcraft.pdb"),
                                      QStringLiteral("beta.dll"),
                                      QStringLiteral("qv_devlnk64.dll"),
                                      QStringLiteral("qv_devlnk64.sys"),
                                      QStringLiteral("readme.txt"),
                                      QStringLiteral("translations/starlingcraft_zh.qm"),
                                  }));
    // Both sources deliver a file of this name, so only its content tells which copy was the last
    // one written.
    QCOMPARE(FileTree::readFile(payload + QStringLiteral("/Plugins/Processors/OutlineTracker.dll")),
             QByteArray("share build 2"));
    QCOMPARE(FileTree::filesBelow(fixture.runtime()), prunedRuntime);
    // The list is exact, so anything else left beside the installers fails here too.
    QCOMPARE(FileTree::filesBelow(fixture.staging(QStringLiteral("output"))),
             (QStringList{QStringLiteral("SHA256SUMS.txt"), QStringLiteral("offline_installer_V1.5.2.3.4"),
                          QStringLiteral("online_installer_V1.5.2.3.4"), QStringLiteral("repository/Updates.xml")}));
}

// The expected lines hold %1 where the staging folder belongs, because that folder has no path
// until the test has built its fixture. Values in a row must follow the order of the columns.
void WholeRunTest::installerChoicesGateTheInstallerTools_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QStringList>("installerCalls");  // arguments of repogen and binarycreator.exe, in order
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QStringList>("linesAfterPruning");

    // Without the online installer there is no repogen call and no repository, so binarycreator
    // takes its content straight from the packages folder.
    QTest::newRow("only offline")
        << false << true
        << QStringList{QStringLiteral("binarycreator.exe: -v -c config/config.xml -p packages "
                                      "output/offline_installer_V1.5.2.3.4")}
        << QStringList{QStringLiteral("SHA256SUMS.txt"), QStringLiteral("offline_installer_V1.5.2.3.4")}
        << QStringList{QStringLiteral("binarycreator.exe: working in %1"),
                       QStringLiteral("binarycreator.exe: standing in for the real tool"),
                       QStringLiteral("binarycreator offline_install success."), notProvedLine, finishedLine};
    // With no installer there is nothing to read back, so the line about the missing proof is
    // absent as well. The run still counts as finished and opens the upload.
    QTest::newRow("neither") << false << false << QStringList() << QStringList() << QStringList{finishedLine};
}

// Compares only the part of the console after the last pruning line, since the stages before it do
// not depend on the choice of installers.
void WholeRunTest::installerChoicesGateTheInstallerTools()
{
    QFETCH(bool, online);
    QFETCH(bool, offline);
    QFETCH(QStringList, installerCalls);
    QFETCH(QStringList, output);
    QFETCH(QStringList, linesAfterPruning);

    WholeRunFixture fixture;
    SampleWindow window(fixture.sample);
    window.chooseInstallers(online, offline);
    window.package();

    const QStringList lines = runLines(window);
    // A missing line gives -1, and the comparison would then start at the very first line.
    // Demanding more than 0 stops the test here instead, as the line about emptying the folder
    // comes first in a run.
    const int lastPruning = lines.indexOf(QStringLiteral("remove tensorflow.dll"));
    QVERIFY(lastPruning > 0);
    linesAfterPruning.replaceInStrings(QStringLiteral("%1"), fixture.sample.stagingFolder());
    QCOMPARE(lines.mid(lastPruning + 1), linesAfterPruning);
    QVERIFY(window.uploadEnabled());

    QStringList calls;
    // Calls are gathered tool by tool, so this list shows the order within one tool but not
    // whether repogen ran before binarycreator.
    for (const char *tool : {"repogen", "binarycreator.exe"}) {
        for (const StandInCall &call : fixture.sample.tools().calls(QLatin1String(tool)))
            calls.append(QLatin1String(tool) + QStringLiteral(": ") + call.arguments.join(QLatin1Char(' ')));
    }
    QCOMPARE(calls, installerCalls);
    // Deploying Qt and copying the runtime happen once whatever the operator chooses.
    QCOMPARE(fixture.sample.tools().calls(QStringLiteral("windeployqt.exe")).size(), 1);
    QCOMPARE(fixture.sample.tools().calls(QStringLiteral("robocopy")).size(), 1);

    QCOMPARE(FileTree::filesBelow(fixture.runtime()), prunedRuntime);
    // In the row "neither" the output folder has to exist even though it holds no files.
    QVERIFY(QFileInfo(fixture.staging(QStringLiteral("output"))).isDir());
    QCOMPARE(FileTree::filesBelow(fixture.staging(QStringLiteral("output"))), output);
}

// robocopy is started inside the payload folder, so a destination passed on as
// "staging/packages/..." would be resolved from there. The runtime would then land in a second
// staging folder within the payload and be shipped with the product.
void WholeRunTest::relativeStagingFolderKeepsTheRuntimeInItsTree()
{
    WholeRunFixture fixture;
    SampleWindow window(fixture.sample);
    // The window works in the sample's folder, so this is the same staging
    // folder as before, typed the short way.
    window.setStagingFolder(QStringLiteral("staging"));
    window.package();

    QCOMPARE(window.consoleLines().constLast(), finishedLine);
    const QVector<StandInCall> copies = fixture.sample.tools().calls(QStringLiteral("robocopy"));
    QCOMPARE(copies.size(), 1);
    // The second argument is the destination, and it must be the full path. The value call gives
    // an empty string if the argument is absent, which fails the comparison without an
    // out-of-range access.
    QCOMPARE(copies.first().arguments.value(1), fixture.runtime());
    QCOMPARE(FileTree::filesBelow(fixture.runtime()), prunedRuntime);
    QVERIFY(!QFileInfo::exists(fixture.payload() + QStringLiteral("/staging")));
}

void WholeRunTest::installersHaveTheirChecksumsBesideThem_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");
    // Sorted by name, so the offline installer comes first although the online one is built before
    // it.
    QTest::addColumn<QStringList>("installers");  // as SHA256SUMS.txt lists them

    QTest::newRow("both") << true << true
                          << QStringList{QStringLiteral("offline_installer_V1.5.2.3.4"),
                                         QStringLiteral("online_installer_V1.5.2.3.4")};
    QTest::newRow("only online") << true << false << QStringList{QStringLiteral("online_installer_V1.5.2.3.4")};
    QTest::newRow("neither") << false << false << QStringList();
}

// Needs no window, so it uses the headless runner. It checks the checksum file from several sides:
// its exact bytes, its entry in the release record, its place in the upload order and, where
// available, the verdict of sha256sum.
void WholeRunTest::installersHaveTheirChecksumsBesideThem()
{
    QFETCH(bool, online);
    QFETCH(bool, offline);
    QFETCH(QStringList, installers);

    WholeRunFixture fixture;
    HeadlessRun run;
    run.pluginShareFolder = fixture.sample.pluginShareFolder();
    run.online = online;
    run.offline = offline;
    QVERIFY2(run.package(HeadlessRun::inputsFor(fixture.sample)).uploadReady(),
             qPrintable(run.logLines().join(QLatin1Char('\n'))));

    const StagingLayout layout(fixture.sample.stagingFolder());
    const QString checksums = layout.installerChecksums;
    // No installers means no checksum file at all, not an empty one. Nothing further applies to
    // that row.
    if (installers.isEmpty()) {
        QVERIFY(!QFileInfo::exists(checksums));
        return;
    }
    // Rebuilds the expected file from the installers on disk, one line each: 64 hex digits, two
    // spaces, the bare file name and a line break. This is the text form sha256sum reads. Empty
    // content also has a valid digest, so each installer must hold some bytes before its line
    // counts.
    QByteArray expected;
    for (const QString &installer : installers) {
        const QByteArray bytes = FileTree::readFile(layout.output + QLatin1Char('/') + installer);
        QVERIFY(!bytes.isEmpty());
        expected += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + installer.toUtf8()
            + '\n';
    }
    const QByteArray written = FileTree::readFile(checksums);
    QCOMPARE(written, expected);

    // The checksums are part of what the run vouches for, as they are...
    const RecordReading reading = readReleaseRecord(layout.record);
    // The list of files is dereferenced just below, so a record that could not be read has to end
    // the test here.
    QCOMPARE(reading.result, RecordReading::Result::Read);
    QStringList recorded;
    for (const RecordedFile &file : *reading.record.files) {
        recorded.append(file.path);
        if (file.path == QLatin1String("SHA256SUMS.txt")) {
            QCOMPARE(file.size, qint64(written.size()));
            QCOMPARE(file.sha256, QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex());
        }
    }
    // The size and digest checks in the loop run only if the entry turns up. This line catches a
    // record that lacks it.
    QVERIFY2(recorded.contains(QStringLiteral("SHA256SUMS.txt")), qPrintable(recorded.join(QLatin1Char(' '))));
    // ...and reach the share before the Updates.xml of the release.
    const QStringList uploadOrder = orderForUpload(recorded).all();
    // Updates.xml exists only when an online repository was made. It is the index that online
    // installers read, so the files of a release should be in place before it is replaced.
    if (online) {
        QVERIFY(uploadOrder.indexOf(QStringLiteral("SHA256SUMS.txt"))
                < uploadOrder.indexOf(QStringLiteral("repository/Updates.xml")));
    }

    // What a customer with the usual tool finds.
    const QString sha256sum = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    // On a machine without the tool the test ends as passed, since the byte comparison above has
    // already covered the content.
    if (sha256sum.isEmpty())
        return;
    QProcess check;
    // The checksum file holds bare names, so the tool has to run in the folder where the
    // installers lie.
    check.setWorkingDirectory(layout.output);
    check.setProcessChannelMode(QProcess::MergedChannels);
    // With --strict a badly formed line also makes the exit code non-zero, where sha256sum would
    // otherwise only warn about it.
    check.start(sha256sum, {QStringLiteral("--check"), QStringLiteral("--strict"), QStringLiteral("SHA256SUMS.txt")});
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, check.readAll().constData());
}

// Runs twice in the same window: the first run enables the upload, the second must take that back,
// or an incomplete release could be sent off on the strength of the earlier one.
void WholeRunTest::failedToolWithdrawsAnEarlierUploadReadiness()
{
    WholeRunFixture fixture;
    SampleWindow window(fixture.sample);
    window.package();
    QVERIFY(window.uploadEnabled());

    fixture.sample.tools().setMode(QStringLiteral("binarycreator.exe"), QStringLiteral("exit 1"));
    window.package();

    // Both installer steps are listed, which shows that the run goes on to the offline installer
    // after the online one has failed and reports the failures together at the end.
    QCOMPARE(window.consoleLines().constLast(),
             QStringLiteral("打包未完成，失败的步骤：binarycreator online_installer, binarycreator offline_install"));
    QVERIFY(!window.uploadEnabled());
}

// Each row names a folder to lock and the step that has to fail. The step carries only the last
// part of the path, so "source/Starlingcraft/SimulatorCameraData/cam" is reported as "copy cam/".
// In the last row build-1 stays readable, and the run must fail all the same.
void WholeRunTest::aFolderThatCannotBeReadIsAFailedStep_data()
{
    QTest::addColumn<QString>("unreadable");  // below the sample's folder
    QTest::addColumn<QString>("failedStep");

    QTest::newRow("in the source tree") << QStringLiteral("source/translations") << QStringLiteral("copy translations/");
    QTest::newRow("below a folder of the source tree")
        << QStringLiteral("source/Starlingcraft/SimulatorCameraData/cam") << QStringLiteral("copy cam/");
    QTest::newRow("in the product build")
        << QStringLiteral("build/Starlingcraft/Plugins/Processors") << QStringLiteral("copy Processors/");
    QTest::newRow("the newest plug-in build on the share")
        << QStringLiteral("share-host/upload/KORPA/定位插件/V1.5/build-2") << QStringLiteral("copy build-2/");
}

// A folder the run cannot list would otherwise be copied as nothing, and the
// run would claim a complete payload.
void WholeRunTest::aFolderThatCannotBeReadIsAFailedStep()
{
    QFETCH(QString, unreadable);
    QFETCH(QString, failedStep);

    // The sample lies one level down, so the folder handed to ActingUser encloses all of it.
    const QTemporaryDir folder;
    SampleRelease sample(folder.filePath(QStringLiteral("sample")));
    shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
    sample.writeFile(QStringLiteral("source/Starlingcraft/SimulatorCameraData/cam/frame.raw"));
    const QString unreadableFolder = sample.folder() + QLatin1Char('/') + unreadable;
    // Confirms that the path in the row exists before its permissions are touched, so a misspelt
    // row fails here and not later as an odd packaging result.
    QVERIFY(QFileInfo(unreadableFolder).isDir());

    QString why;
    // Permission bits do not stop the superuser from listing a folder, so the run has to act as an
    // ordinary user. Where that cannot be arranged the test is skipped with the reason given, not
    // passed.
    const auto user = ActingUser::become(folder.path(), why);
    if (!user)
        QSKIP(qPrintable(why));
    // An empty set of permissions removes reading, writing and entering for everyone, the owner
    // included.
    QVERIFY(QFile::setPermissions(unreadableFolder, QFileDevice::Permissions()));
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    // Restored before the first check, because a failing check returns at once and the temporary
    // folder could then not list and delete this one.
    QFile::setPermissions(unreadableFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList lines = run.logLines();
    QCOMPARE(result.ending, RunEnding::StepsFailed);
    QCOMPARE(lines.last(), QStringLiteral("打包未完成，失败的步骤：") + failedStep);
    // The failed copy is logged with the full path and a 0, and the next line has to give the
    // reason. If the copy line were the last, value would yield an empty string and the check
    // would fail normally.
    const int copyLine = lines.indexOf(QStringLiteral("copy %1 0").arg(unreadableFolder));
    QVERIFY2(copyLine >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.value(copyLine + 1).startsWith(QStringLiteral("原因：")));
}

void WholeRunTest::compressionLevelComesFromTheSettingsFile_data()
{
    // The passed text ends with a space so that it can be spliced into the command line: "--ac 1 "
    // gives "--ac 1 -p packages", and an empty text leaves the usual call unchanged.
    QTest::addColumn<QByteArray>("entry");   // as an operator types it into settings.ini
    QTest::addColumn<QString>("passed");     // the option the tools get
    QTest::addColumn<QStringList>("complaints");

    QTest::newRow("a level") << QByteArray("compression=1") << QStringLiteral("--ac 1 ") << QStringList();
    // The file format reads a comma as a list; the operator still sees what
    // they wrote.
    QTest::newRow("two levels")
        << QByteArray("compression=1,3") << QString()
        << QStringList{QStringLiteral("settings.ini中的installer/compression值“1,3”无效，应为0、1、3、5、7或9；"
                                      "安装工具使用其默认压缩级别")};
}

void WholeRunTest::compressionLevelComesFromTheSettingsFile()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, passed);
    QFETCH(QStringList, complaints);

    WholeRunFixture fixture;
    SampleWindow window(fixture.sample);
    // Added after the window was built, which works because the run reads the file anew when it
    // starts.
    QVERIFY(fixture.addToInstallerGroup(entry));
    window.package();

    QCOMPARE(window.consoleLines().constLast(), finishedLine);
    // Equality works both ways: a bad value has to produce this one complaint, and a good value
    // none. Either way the run finishes, since a wrong level falls back to the default of the
    // tools.
    QCOMPARE(window.consoleLines().filter(QStringLiteral("installer/compression")), complaints);
    QCOMPARE(fixture.callsOf(QStringLiteral("repogen")),
             QStringList{fixture.sample.stagingFolder() + QStringLiteral(" | -v --update-new-components ") + passed
                         + QStringLiteral("-p packages output/repository")});
    const QStringList installerCalls = fixture.callsOf(QStringLiteral("binarycreator.exe"));
    QCOMPARE(installerCalls.size(), 2);
    // Only the presence of the option is checked here. The level itself is compared in the repogen
    // call above.
    for (const QString &call : installerCalls)
        QCOMPARE(call.contains(QStringLiteral(" --ac ")), !passed.isEmpty());
}

void WholeRunTest::archivesMadeAtOnceComeFromTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("entry");  // as an operator types it into settings.ini
    // The number of product archives the run should make itself. 0 means that the payload stays as
    // plain files and the installer tools compress it, which is what threads=1 asks for.
    QTest::addColumn<int>("archives");      // -1: one per processor core
    QTest::addColumn<QStringList>("complaints");

    QTest::newRow("two") << QByteArray("threads=2") << 2 << QStringList();
    QTest::newRow("one: the tools compress") << QByteArray("threads=1") << 0 << QStringList();
    QTest::newRow("a word")
        << QByteArray("threads=many") << -1
        << QStringList{QStringLiteral("settings.ini中的installer/threads值“many”无效，应为1到64之间的整数；"
                                      "按本机的处理器核数%1同时压缩")
                           .arg(std::min(QThread::idealThreadCount(), 64))};
}

void WholeRunTest::archivesMadeAtOnceComeFromTheSettingsFile()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, archives);
    QFETCH(QStringList, complaints);
    // Works out the count for the row without a usable number. With 8 cores it is 8, with 32 cores
    // the 15 files are the limit, and a single core gives 0, as one part is not worth splitting
    // off. Adding a file to the sample payload changes the 15.
    if (archives < 0) {
        // No more parts than the sample's payload has files (15).
        const int parts = std::min({QThread::idealThreadCount(), 64, 15});
        archives = parts > 1 ? parts : 0;
    }

    WholeRunFixture fixture;
    SampleWindow window(fixture.sample);
    QVERIFY(fixture.addToInstallerGroup(entry));
    window.package();

    const QStringList lines = window.consoleLines();
    QCOMPARE(lines.constLast(), finishedLine);
    QCOMPARE(lines.filter(QStringLiteral("installer/threads")), complaints);
    // The product's parts, each compressed or, the same content made by an
    // earlier row, taken from the archive cache; the runtime's are made
    // beside them.
    int productCalls = 0;
    // The third argument shows which tree a call packs. The slash after the payload path keeps out
    // folders whose names merely begin the same way, and calls for the runtime add 0.
    for (const StandInCall &call : fixture.sample.tools().calls(QStringLiteral("archivegen")))
        productCalls += call.arguments.value(2).startsWith(fixture.payload() + QLatin1Char('/')) ? 1 : 0;
    const int taken =
        lines.filter(QRegularExpression(QStringLiteral("^archivegen payload-[0-9]+\\.7z 内容未变，取自压缩缓存$"))).size();
    // How many parts come from the cache depends on what ran before, so only the sum is fixed.
    // With threads=2 that may be two calls, one call and one cached part, or two cached parts.
    QCOMPARE(productCalls + taken, archives);
    // A success line belongs to a real call. A part taken from the cache is reported by its own
    // line instead.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^archivegen payload-[0-9]+\\.7z success\\.$"))).size(),
             productCalls);
    QStringList expectedPayload;
    for (int i = 1; i <= archives; ++i)
        expectedPayload.append(QStringLiteral("payload-%1.7z").arg(i));
    // When the run makes archives they replace the plain files, so the payload folder holds
    // nothing else. Otherwise the program itself must still be there.
    if (archives > 0)
        QCOMPARE(FileTree::entries(fixture.payload()), expectedPayload);
    else
        QVERIFY(FileTree::filesBelow(fixture.payload()).contains(QStringLiteral("Starlingcraft.exe")));
    // The working folder for the parts must be gone by the end of the run. If it is not, the
    // message lists what was left in it.
    QVERIFY2(!QFileInfo::exists(fixture.staging(QStringLiteral("payload-parts"))),
             qPrintable(FileTree::entries(fixture.staging(QStringLiteral("payload-parts"))).join(QLatin1Char(' '))));
    QCOMPARE(fixture.sample.tools().calls(QStringLiteral("repogen")).size(), 1);
}

void WholeRunTest::someonesFolderIsEmptiedOnlyOnTheOperatorsWord_data()
{
    QTest::addColumn<bool>("yes");

    QTest::newRow("否: the files stay and the folder is not kept") << false;
    QTest::newRow("是: the run starts again and empties it") << true;
}

// Points the tool at a folder with files it did not make. The first run has to stop without
// touching them and ask. Only then does the answer decide between leaving the folder alone and a
// second run that empties it.
void WholeRunTest::someonesFolderIsEmptiedOnlyOnTheOperatorsWord()
{
    QFETCH(bool, yes);

    WholeRunFixture fixture;
    const QString folder = fixture.sample.folder() + QStringLiteral("/文档");
    FileTree::writeFile(folder, QStringLiteral("合同.docx"), "signed");
    FileTree::writeFile(folder, QStringLiteral("照片/1.jpg"), "jpeg");
    SampleWindow window(fixture.sample);
    window.setStagingFolder(folder);

    window.package();

    // The count covers the top level only: the folder 照片/ is one item however many files it holds,
    // and 合同.docx is the other.
    QCOMPARE(window.consoleLines().last(),
             QStringLiteral("打包文件夹里不是以前打包留下的文件，没有清空：%1（共2项：照片/、合同.docx）").arg(folder));
    // The question is still open after the run has ended, so the test can find it by object name
    // and press its buttons like an operator.
    auto *const question = window.window().findChild<QMessageBox *>(QStringLiteral("emptyStagingQuestion"));
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QVERIFY(question->text().contains(QDir::toNativeSeparators(folder)));
    QVERIFY(question->text().contains(QStringLiteral("合同.docx")));
    QCOMPARE(question->button(QMessageBox::Yes)->text(), QStringLiteral("是"));
    QCOMPARE(question->button(QMessageBox::No)->text(), QStringLiteral("否"));
    // No is the default, so pressing Enter without reading deletes nothing. The cast gives both
    // sides of the comparison the same pointer type.
    QCOMPARE(static_cast<QAbstractButton *>(question->defaultButton()), question->button(QMessageBox::No));
    QCOMPARE(FileTree::readFile(folder + QStringLiteral("/合同.docx")), QByteArray("signed"));

    question->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    // Yes starts another run, and its results and the stored setting can only be checked once that
    // work is done.
    waitForWindowWork(window.window());

    const QString stored = loadToolLocations(settingsFilePath()).value_or(ToolLocations{}).stagingFolder;
    if (!yes) {
        // Both lists are sorted before comparing, so the order in which the Chinese names are
        // listed does not matter.
        QStringList kept = FileTree::filesBelow(folder);
        kept.sort();
        QStringList expected{QStringLiteral("合同.docx"), QStringLiteral("照片/1.jpg")};
        expected.sort();
        QCOMPARE(kept, expected);
        // A refused folder must not be remembered, or the next start would offer it again.
        QCOMPARE(stored, fixture.sample.stagingFolder());
        return;
    }
    QCOMPARE(window.consoleLines().last(), finishedLine);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/合同.docx")));
    QVERIFY(window.uploadEnabled());
    // Once the operator has agreed and the run is through, the chosen folder is the one kept in
    // the settings.
    QCOMPARE(stored, folder);
}

// Supplies main with the application object that the windows need. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(WholeRunTest)
#include "tst_wholerun.moc"
