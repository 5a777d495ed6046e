#include "packaging/InstallerGeneration.h"
#include "packaging/PackagingContext.h"
#include "packaging/PackagingJob.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/ImmutableFile.h"
#include "support/SampleRelease.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Generous enough for a stand-in on a busy machine; only a tool that is
// meant to hang gets a short limit.
constexpr int roomyLimitMs = 20000;

// Fills the five limits by position, so a member added to ToolLimits needs a value here too. A row
// that wants one tool to run out of time then overwrites a single limit through limitOf.
ToolLimits roomyLimits()
{
    return ToolLimits{roomyLimitMs, roomyLimitMs, roomyLimitMs, roomyLimitMs, roomyLimitMs};
}

// Returns a reference into the caller's object, so that limitOf(run.limits, tool) = 300 changes
// that one limit in place. A name that matches none of the comparisons ends at offlineInstallerMs;
// a row that limits some further tool needs a branch of its own first.
int &limitOf(ToolLimits &limits, const QString &tool)
{
    if (tool == QLatin1String("windeployqt.exe"))
        return limits.deploymentMs;
    if (tool == QLatin1String("robocopy"))
        return limits.runtimeCopyMs;
    if (tool == QLatin1String("repogen"))
        return limits.repositoryMs;
    return limits.offlineInstallerMs;
}

// The lines that tell how each tool ended and how the run ended, without
// the tools' own output and the copy lines.
QStringList verdictLines(const QStringList &lines)
{
    QStringList verdicts;
    for (const QString &line : lines) {
        // The space before "success." and "failed: " ties a match to a step name in front of it.
        // Lines that begin with 打包 tell how the run ended, such as 打包完成 or 打包未完成.
        if (line.endsWith(QLatin1String(" success.")) || line.contains(QLatin1String(" failed: "))
            || line == QLatin1String("process exit crash") || line.startsWith(QStringLiteral("打包")))
            verdicts.append(line);
    }
    return verdicts;
}

// These texts are compared word for word and in order, as parts of whole lists. Changing the
// wording of a step's log line therefore means changing it here as well.
const QString deployed = QStringLiteral("windeployqt success.");
const QString runtimeCopied = QStringLiteral("robocopy RuntimeEnv success.");
const QString repositoryBuilt = QStringLiteral("repogen repository success.");
const QString onlineBuilt = QStringLiteral("binarycreator online_installer success.");
const QString offlineBuilt = QStringLiteral("binarycreator offline_install success.");
const QString crashLine = QStringLiteral("process exit crash");
// The first attempt at the offline installer gets a line of its own that announces the second one.
// It counts as a verdict because it contains " failed: ", yet the list of failed steps at the end
// of the run does not name it.
const QString fromRepositoryFailed = QStringLiteral(
    "binarycreator offline_install from output/repository failed: exit code 1; building it from packages");
const QString finishedLine = QStringLiteral("打包完成,可上传至服务器");

// Written as argumentsOfEachCall joins them, with single spaces. The paths are relative, so they
// fit only a tool started in the staging folder, and the version in the installer's name is that
// of the sample release.
const QString onlineInstallerArguments =
    QStringLiteral("-v --online-only -c config/config.xml -p packages output/online_installer_V1.5.2.3.4");
const QString offlineFromRepositoryArguments =
    QStringLiteral("-v -c config/config.xml --repository output/repository output/offline_installer_V1.5.2.3.4");
const QString offlineFromPackagesArguments =
    QStringLiteral("-v -c config/config.xml -p packages output/offline_installer_V1.5.2.3.4");

// An argument that held a space would look like two after the join; the expected command lines
// have none. The tests read the order of the result as the order in which the tool was started.
QStringList argumentsOfEachCall(const StandInTools &tools, const QString &tool)
{
    QStringList calls;
    for (const StandInCall &call : tools.calls(tool))
        calls.append(call.arguments.join(QLatin1Char(' ')));
    return calls;
}

// Several failed steps come in as one string, already joined by a comma and a space. The text is
// read as UTF-8 because one step, 校验安装包, has a Chinese name.
QString unfinished(const char *failedSteps)
{
    return QStringLiteral("打包未完成，失败的步骤：") + QString::fromUtf8(failedSteps);
}

} // namespace

// Qt Test calls the private slots itself. A slot ending in _data fills the rows for the test of
// the same name, which then runs once per row. The class has no fields, so what one test sets up
// in its temporary folder does not reach the next.
class ToolStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void toolOutcomeDecidesItsLineAndTheRunsEnd_data();
    void toolOutcomeDecidesItsLineAndTheRunsEnd();
    void libraryThatCannotBePrunedIsAFailedStep();
    void offlineInstallerReusesTheRepositoryJustBuilt_data();
    void offlineInstallerReusesTheRepositoryJustBuilt();
    void cancelledOfflineInstallerIsNotBuiltAgainFromThePackages();
    void compressionLevelReachesEveryInstallerTool_data();
    void compressionLevelReachesEveryInstallerTool();
    void proofSettingsDecideWhetherTheReleaseIsProved_data();
    void proofSettingsDecideWhetherTheReleaseIsProved();
    void repositoryNamingNoArchiveDoesNotHoldThePayload();
};

void ToolStepsTest::toolOutcomeDecidesItsLineAndTheRunsEnd_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("mode");  // a stand-in mode, or "missing"
    QTest::addColumn<int>("limitMs");   // 0: the roomy limit
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<bool>("uploadReady");
    QTest::addColumn<int>("installerStarts");  // starts of binarycreator.exe

    QTest::newRow("every tool succeeds")
        << QString() << QString() << 0
        << QStringList{deployed, runtimeCopied, repositoryBuilt, onlineBuilt, offlineBuilt, finishedLine} << true
        << 2;
    // robocopy's exit codes are flags, and values below 8 mean that no copy failed. 3 must
    // therefore count as a success, while the 8 of the next row is the lowest code for a failed
    // copy.
    QTest::newRow("robocopy exits 3, copies done")
        << QStringLiteral("robocopy") << QStringLiteral("exit 3") << 0
        << QStringList{deployed, runtimeCopied, repositoryBuilt, onlineBuilt, offlineBuilt, finishedLine} << true
        << 2;
    QTest::newRow("robocopy exits 8, copies failed")
        << QStringLiteral("robocopy") << QStringLiteral("exit 8") << 0
        << QStringList{deployed,    QStringLiteral("robocopy RuntimeEnv failed: exit code 8"),
                       repositoryBuilt, onlineBuilt, offlineBuilt, unfinished("robocopy RuntimeEnv")}
        << false << 2;
    // Without a repository the offline installer is built from the packages straight away, so
    // binarycreator.exe starts twice here and not three times.
    QTest::newRow("repogen missing")
        << QStringLiteral("repogen") << QStringLiteral("missing") << 0
        << QStringList{deployed,    runtimeCopied, QStringLiteral("repogen repository failed: could not start"),
                       onlineBuilt, offlineBuilt,  unfinished("repogen repository")}
        << false << 2;
    // The offline installer tries the repository first, then the packages.
    QTest::newRow("binarycreator exits 1")
        << QStringLiteral("binarycreator.exe") << QStringLiteral("exit 1") << 0
        << QStringList{deployed,
                       runtimeCopied,
                       repositoryBuilt,
                       QStringLiteral("binarycreator online_installer failed: exit code 1"),
                       fromRepositoryFailed,
                       QStringLiteral("binarycreator offline_install failed: exit code 1"),
                       unfinished("binarycreator online_installer, binarycreator offline_install")}
        << false << 3;
    // The limit ends the wait; closing then kills the tool, which the
    // finish handler reports after the step's own line.
    QTest::newRow("repogen past its limit")
        << QStringLiteral("repogen") << QStringLiteral("hang") << 300
        << QStringList{deployed,    runtimeCopied, QStringLiteral("repogen repository failed: timed out after 300 ms"),
                       crashLine,   onlineBuilt,   offlineBuilt,
                       unfinished("repogen repository")}
        << false << 2;
    // The crash line comes first here, the reverse of the row above: this process ends by itself
    // before its step gives a verdict, whereas a tool past its limit is killed after the verdict
    // is logged.
    QTest::newRow("windeployqt crashes")
        << QStringLiteral("windeployqt.exe") << QStringLiteral("crash") << 0
        << QStringList{crashLine,   QStringLiteral("windeployqt failed: crashed"), runtimeCopied, repositoryBuilt,
                       onlineBuilt, offlineBuilt, unfinished("windeployqt")}
        << false << 2;
}

// Compares the verdicts as one ordered list, so a line that is missing, doubled or in another
// place fails the row just as a wrong text does.
void ToolStepsTest::toolOutcomeDecidesItsLineAndTheRunsEnd()
{
    QFETCH(QString, tool);
    QFETCH(QString, mode);
    QFETCH(int, limitMs);
    QFETCH(QStringList, verdicts);
    QFETCH(bool, uploadReady);
    QFETCH(int, installerStarts);

    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    if (mode == QLatin1String("missing"))
        sample.tools().remove(tool);
    else if (!tool.isEmpty())
        sample.tools().setMode(tool, mode);
    // Zero keeps the roomy limit. The 300 of the hanging row also stands in its expected line,
    // "timed out after 300 ms", so the two have to change together.
    if (limitMs > 0)
        limitOf(run.limits, tool) = limitMs;

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    QCOMPARE(verdictLines(run.logLines()), verdicts);
    QCOMPARE(result.uploadReady(), uploadReady);
    // A failed tool skips nothing after it.
    QCOMPARE(sample.tools().calls(QStringLiteral("binarycreator.exe")).size(), installerStarts);
}

// Calls runSteps with a context of its own instead of package(), because the names in
// context.failedSteps are what it checks after the run. Both installers are switched off, so their
// tools add nothing to that list.
void ToolStepsTest::libraryThatCannotBePrunedIsAFailedStep()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.limits = roomyLimits();
    run.online = false;
    run.offline = false;
    // The runtime as an earlier copy left it, with a library that will not go;
    // without robocopy nothing replaces it.
    const QString runtime = sample.stagingFolder() + QStringLiteral("/packages/RuntimeEnv/data/RuntimeEnv");
    FileTree::writeFile(runtime, QStringLiteral("tensorflow.dll"));
    FileTree::writeFile(runtime, QStringLiteral("mklml.dll"));
    // Declared after folder and therefore destroyed before it. The order matters: the temporary
    // folder could not be removed while a file in it is still marked immutable.
    const ImmutableFile locked(runtime + QStringLiteral("/tensorflow.dll"));
    if (!locked.isSet())
        QSKIP("this file system or user cannot mark a file immutable");
    sample.tools().remove(QStringLiteral("robocopy"));

    PackagingContext context = run.contextFor(HeadlessRun::inputsFor(sample));
    run.runSteps(installerSteps(context));

    // mklml.dll has to go although tensorflow.dll stays: one library that cannot be removed does
    // not end the pruning of the others.
    QVERIFY(run.logLines().contains(QStringLiteral("remove tensorflow.dll failed")));
    QVERIFY(run.logLines().contains(QStringLiteral("remove mklml.dll")));
    // The failed removal is a failed step of its own beside the missing robocopy. The list stands
    // in parentheses because the preprocessor would otherwise split the macro's arguments at the
    // comma inside the braces.
    QCOMPARE(context.failedSteps,
             (QStringList{QStringLiteral("robocopy RuntimeEnv"), QStringLiteral("remove tensorflow.dll")}));
}

// The first row gives the usual pair of calls. The others change either the tool's answer, the
// state of the repository or the choice of installers, and show when -p packages takes the place
// of --repository output/repository.
void ToolStepsTest::offlineInstallerReusesTheRepositoryJustBuilt_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("installerCalls");  // binarycreator.exe's arguments, call by call
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<bool>("uploadReady");

    QTest::newRow("both installers, repository built")
        << true << QString() << QString()
        << QStringList{onlineInstallerArguments, offlineFromRepositoryArguments}
        << QStringList{deployed, runtimeCopied, repositoryBuilt, onlineBuilt, offlineBuilt, finishedLine} << true;
    // A framework without --repository still gets its offline installer,
    // and the refused first attempt does not fail the run.
    QTest::newRow("both installers, --repository refused")
        << true << QStringLiteral("binarycreator.exe") << QStringLiteral("reject --repository")
        << QStringList{onlineInstallerArguments, offlineFromRepositoryArguments, offlineFromPackagesArguments}
        << QStringList{deployed,    runtimeCopied,        repositoryBuilt, onlineBuilt,
                       fromRepositoryFailed, offlineBuilt, finishedLine}
        << true;
    // A repository that failed is no source for the offline installer, even
    // when it left a folder behind.
    QTest::newRow("both installers, repogen failed")
        << true << QStringLiteral("repogen") << QStringLiteral("exit 1")
        << QStringList{onlineInstallerArguments, offlineFromPackagesArguments}
        << QStringList{deployed,    runtimeCopied, QStringLiteral("repogen repository failed: exit code 1"),
                       onlineBuilt, offlineBuilt,  unfinished("repogen repository")}
        << false;
    // Without the online installer no repository is built: the verdicts have no line for repogen,
    // and the single call names the packages.
    QTest::newRow("offline installer only")
        << false << QString() << QString() << QStringList{offlineFromPackagesArguments}
        << QStringList{deployed, runtimeCopied, offlineBuilt, finishedLine} << true;
}

// Checks the command lines as well as the verdicts, because the log line for a built offline
// installer is the same whether it came from the repository or from the packages.
void ToolStepsTest::offlineInstallerReusesTheRepositoryJustBuilt()
{
    QFETCH(bool, online);
    QFETCH(QString, tool);
    QFETCH(QString, mode);
    QFETCH(QStringList, installerCalls);
    QFETCH(QStringList, verdicts);
    QFETCH(bool, uploadReady);

    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    run.online = online;
    if (!tool.isEmpty())
        sample.tools().setMode(tool, mode);

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    QCOMPARE(argumentsOfEachCall(sample.tools(), QStringLiteral("binarycreator.exe")), installerCalls);
    // The expected arguments hold relative paths. They point at the right files only from the
    // staging folder, so the folder of each start is compared too.
    for (const StandInCall &call : sample.tools().calls(QStringLiteral("binarycreator.exe")))
        QCOMPARE(call.workingFolder, sample.stagingFolder());
    QCOMPARE(verdictLines(run.logLines()), verdicts);
    QCOMPARE(result.uploadReady(), uploadReady);
    // This holds in the row that is not ready for upload as well: a failed repogen costs the
    // repository, not the offline installer.
    QVERIFY(QFileInfo(sample.stagingFolder() + QStringLiteral("/output/offline_installer_V1.5.2.3.4")).isFile());
}

void ToolStepsTest::cancelledOfflineInstallerIsNotBuiltAgainFromThePackages()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    // The sleep keeps each start of binarycreator.exe running long enough for the watcher below to
    // find the second one under way.
    sample.tools().setMode(QStringLiteral("binarycreator.exe"), QStringLiteral("sleep 3000"));
    // The operator stops the run while the offline installer is being built
    // from the repository: the online installer was the first start.
    QTimer watcher;
    watcher.setInterval(10);
    // The timer is served by the event processing inside package(), so the request arrives in the
    // middle of the run. The watcher stops itself first, which keeps it to one request.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (sample.tools().calls(QStringLiteral("binarycreator.exe")).size() == 2) {
            watcher.stop();
            run.cancellation.request();
        }
    });
    watcher.start();

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    QCOMPARE(result.ending, RunEnding::Cancelled);
    // A third call would be the second attempt from the packages. A tool that fails leads to it, a
    // tool stopped by the operator must not.
    QCOMPARE(argumentsOfEachCall(sample.tools(), QStringLiteral("binarycreator.exe")),
             (QStringList{onlineInstallerArguments, offlineFromRepositoryArguments}));
    const QStringList lines = run.logLines();
    // Neither a failure nor a new attempt may be logged for the stopped installer. On failure the
    // whole log is printed, since the filtered list alone would not show what came before.
    QVERIFY2(lines.filter(QStringLiteral("offline_install")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.constLast(), QStringLiteral("打包已取消"));
}

// Levels are given as they might stand in settings.ini. A row expects either arguments for the
// tools or a complaint, except for the setting that is absent, which gives neither.
void ToolStepsTest::compressionLevelReachesEveryInstallerTool_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("passed");      // what the tools get
    QTest::addColumn<QString>("complaint");       // the one line about the value, if any

    // The value is quoted in the message as it was written, so the empty setting shows up as “”.
    const auto invalid = [](const char *value) {
        return QStringLiteral("settings.ini中的installer/compression值“%1”无效，应为0、1、3、5、7或9；"
                              "安装工具使用其默认压缩级别")
            .arg(QString::fromUtf8(value));
    };
    QTest::newRow("not set") << false << QString() << QStringList() << QString();
    QTest::newRow("fastest") << true << QStringLiteral("0") << QStringList{"--ac", "0"} << QString();
    QTest::newRow("fast") << true << QStringLiteral("1") << QStringList{"--ac", "1"} << QString();
    // Spaces around the value are dropped before it is judged, so " 9 " reaches the tools as 9.
    QTest::newRow("smallest, spaced") << true << QStringLiteral(" 9 ") << QStringList{"--ac", "9"} << QString();
    // 2 lies between 0 and 9 but is not one of the six levels named in the message, so comparing
    // with the two ends of the range would not be enough.
    QTest::newRow("level the tools refuse") << true << QStringLiteral("2") << QStringList() << invalid("2");
    QTest::newRow("above the range") << true << QStringLiteral("10") << QStringList() << invalid("10");
    QTest::newRow("a word") << true << QStringLiteral("fast") << QStringList() << invalid("fast");
    // A setting that is there without a value is not the same as one that is absent: this row has
    // a complaint, the first row has none.
    QTest::newRow("empty") << true << QString() << QStringList() << invalid("");
    // The value is judged as a whole. A valid level followed by more text is refused, not cut down
    // to its 1, so the rest cannot reach the command line as a further option.
    QTest::newRow("an option smuggled in")
        << true << QStringLiteral("1 --offline-only") << QStringList() << invalid("1 --offline-only");
}

void ToolStepsTest::compressionLevelReachesEveryInstallerTool()
{
    QFETCH(bool, set);
    QFETCH(QString, level);
    QFETCH(QStringList, passed);
    QFETCH(QString, complaint);

    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    // nullopt stands for a setting that is absent, an optional with an empty string for one that
    // is there but blank.
    run.compression = {QStringLiteral("installer/compression"), set ? std::optional<QString>(level) : std::nullopt};

    // Holds for the invalid levels too: a bad value costs a complaint and the tools' default
    // level, not the release.
    QVERIFY(run.package(HeadlessRun::inputsFor(sample)).uploadReady());

    // The space after the option belongs to ac, so that an empty one leaves no gap: "-v " and "-c"
    // meet directly, or "--ac 9 " stands between them.
    const QString ac = passed.isEmpty() ? QString() : passed.join(QLatin1Char(' ')) + QLatin1Char(' ');
    QCOMPARE(argumentsOfEachCall(sample.tools(), QStringLiteral("repogen")),
             QStringList{QStringLiteral("-v --update-new-components ") + ac
                         + QStringLiteral("-p packages output/repository")});
    QCOMPARE(argumentsOfEachCall(sample.tools(), QStringLiteral("binarycreator.exe")),
             (QStringList{QStringLiteral("-v --online-only ") + ac
                              + QStringLiteral("-c config/config.xml -p packages output/online_installer_V1.5.2.3.4"),
                          QStringLiteral("-v ") + ac
                              + QStringLiteral("-c config/config.xml --repository output/repository "
                                               "output/offline_installer_V1.5.2.3.4")}));
    // Looks for the setting's name in the whole log. Comparing lists also shows that the complaint
    // is made once, although several tools use the value.
    const QStringList complaints = run.logLines().filter(QStringLiteral("installer/compression"));
    QCOMPARE(complaints, complaint.isEmpty() ? QStringList() : QStringList{complaint});
}

// The lines of the proof: its verdicts, the setting's and the run's end.
QStringList proofLines(const QStringList &lines)
{
    QStringList proof;
    for (const QString &line : lines) {
        // 安装包 is also part of the step name 校验安装包, so the run's last line is picked up when the
        // proof failed. The last line of a finished run holds none of these words, which is why
        // the successful rows do not list it.
        if (line.contains(QStringLiteral("安装包")) || line.contains(QStringLiteral("压缩包"))
            || line.contains(QStringLiteral("installer/verify")) || line.contains(QStringLiteral("离线安装程序")))
            proof.append(line);
    }
    return proof;
}

void ToolStepsTest::proofSettingsDecideWhetherTheReleaseIsProved_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("verify");
    QTest::addColumn<bool>("readerMissing");
    // "%1": the reader looked for; "%2": the offline installer's size
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("uploadReady");

    const QString off =
        QStringLiteral("settings.ini中的installer/verify=false：没有读回校验安装包，此次发布未经证明包含全部安装内容");
    const QString noReader = QStringLiteral("没有找到读取压缩包的程序：%1（settings.ini中的installer/bsdtar）");
    const QString failed = unfinished("校验安装包");
    QTest::newRow("turned off") << true << true << true << QStringLiteral("false") << false << QStringList{off}
                                << true;
    // Spaces and letter case do not count: " FALSE " turns the proof off just as "false" does.
    QTest::newRow("turned off in capitals") << true << false << true << QStringLiteral(" FALSE ") << false
                                            << QStringList{off} << true;
    // The reader is missing here too, yet no line mentions it: with neither installer built the
    // proof has nothing to read.
    QTest::newRow("nothing to prove without installers")
        << false << false << false << QString() << true << QStringList() << true;
    // A machine without the reader must not pass a release as proved.
    QTest::newRow("on by default, reader missing")
        << true << true << false << QString() << true << QStringList{noReader, failed} << false;
    QTest::newRow("a value that is no answer keeps it on")
        << true << true << true << QStringLiteral("flase") << true
        << QStringList{QStringLiteral("settings.ini中的installer/verify值“flase”无效，应为true或false；仍然校验安装包"),
                       noReader, failed}
        << false;
    // Built from the packages, the offline installer can only be weighed;
    // no repository means no reader is needed.
    QTest::newRow("only offline, from the packages")
        << false << true << false << QString() << true
        << QStringList{QStringLiteral("离线安装程序由packages生成，未经读回校验：%2字节，其中必须包含的压缩包共0字节")}
        << true;
}

void ToolStepsTest::proofSettingsDecideWhetherTheReleaseIsProved()
{
    QFETCH(bool, online);
    QFETCH(bool, offline);
    QFETCH(bool, set);
    QFETCH(QString, verify);
    QFETCH(bool, readerMissing);
    QFETCH(QStringList, lines);
    QFETCH(bool, uploadReady);

    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    run.online = online;
    run.offline = offline;
    run.proof.verify = set ? std::optional<QString>(verify) : std::nullopt;
    // No file is made under this path, so the reader is missing even on a machine that has bsdtar
    // installed.
    const QString reader = folder.filePath(QStringLiteral("no-bsdtar"));
    if (readerMissing)
        run.proof.reader = reader;

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    const QString installer = sample.stagingFolder() + QStringLiteral("/output/offline_installer_V1.5.2.3.4");
    // The fetched list is this test's own copy and can be filled in place. It has to wait until
    // after the run, because the installer's size is not known before.
    for (QString &line : lines)
        line = line.replace(QStringLiteral("%1"), QDir::toNativeSeparators(reader))
                   .replace(QStringLiteral("%2"), QString::number(QFileInfo(installer).size()));
    QCOMPARE(proofLines(run.logLines()), lines);
    QCOMPARE(result.uploadReady(), uploadReady);
    // Whatever the proof unpacks or writes on the way must be gone at the end, whether it failed
    // or was not needed.
    QVERIFY(!QFileInfo::exists(sample.stagingFolder() + QStringLiteral("/release-proof")));
}

// The stand-in repogen writes an index without a single component: what a
// framework that compressed nothing would leave. Every payload file is
// then missing, each named where the operator finds it.
void ToolStepsTest::repositoryNamingNoArchiveDoesNotHoldThePayload()
{
    if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty())
        QSKIP("no bsdtar on this system (under wine there is none)");
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    // Left unset, which keeps the proof on, as the rows without a value in the previous test show.
    run.proof.verify = std::nullopt;

    QVERIFY(!run.package(HeadlessRun::inputsFor(sample)).uploadReady());

    QStringList missing;
    // The expected lines are built from what lies in the staging folder after the run, so a file
    // added to the sample release needs no change here.
    for (const QString &package : {QStringLiteral("Starlingcraft"), QStringLiteral("RuntimeEnv")}) {
        const QString data = QStringLiteral("packages/%1/data").arg(package);
        for (const QString &file : FileTree::filesBelow(sample.stagingFolder() + QLatin1Char('/') + data))
            missing.append(QStringLiteral("安装包中缺少文件：%1/%2").arg(data, file));
    }
    // Names one file outright. Without it an empty staging folder would give an empty list of
    // missing files, and the comparison below would prove little.
    QVERIFY(missing.contains(QStringLiteral("安装包中缺少文件：packages/Starlingcraft/data/Starlingcraft.exe")));
    QStringList lines = proofLines(run.logLines());
    // The run's own end line comes off before sorting, since it would otherwise be mixed in with
    // the missing files. Both lists are then sorted, so the order of the report does not count.
    QCOMPARE(lines.takeLast(), unfinished("校验安装包"));
    lines.sort();
    missing.sort();
    QCOMPARE(lines, missing);
}

// No window is involved, so a QCoreApplication is enough. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ToolStepsTest)
#include "tst_toolsteps.moc"
