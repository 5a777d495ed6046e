#include "packaging/InstallerGeneration.h"
#include "packaging/PackagingContext.h"
#include "packaging/PackagingRun.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/ImmutableFile.h"
#include "support/SampleRelease.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Generous enough for a stand-in on a busy machine; only a tool that is
// meant to hang gets a short limit.
constexpr int roomyLimitMs = 20000;

ToolLimits roomyLimits()
{
    return ToolLimits{roomyLimitMs, roomyLimitMs, roomyLimitMs, roomyLimitMs, roomyLimitMs};
}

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
        if (line.endsWith(QLatin1String(" success.")) || line.contains(QLatin1String(" failed: "))
            || line == QLatin1String("process exit crash") || line.startsWith(QStringLiteral("打包")))
            verdicts.append(line);
    }
    return verdicts;
}

const QString deployed = QStringLiteral("windeployqt success.");
const QString runtimeCopied = QStringLiteral("robocopy RuntimeEnv success.");
const QString repositoryBuilt = QStringLiteral("repogen repository success.");
const QString onlineBuilt = QStringLiteral("binarycreator online_installer success.");
const QString offlineBuilt = QStringLiteral("binarycreator offline_install success.");
const QString crashLine = QStringLiteral("process exit crash");
const QString finishedLine = QStringLiteral("打包完成,可上传至服务器");

QString unfinished(const char *failedSteps)
{
    return QStringLiteral("打包未完成，失败的步骤：") + QString::fromUtf8(failedSteps);
}

} // namespace

class ToolStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void toolOutcomeDecidesItsLineAndTheRunsEnd_data();
    void toolOutcomeDecidesItsLineAndTheRunsEnd();
    void installerChoicesAreReadWhenTheirStepIsReached();
    void libraryThatCannotBePrunedIsAFailedStep();
};

void ToolStepsTest::toolOutcomeDecidesItsLineAndTheRunsEnd_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("mode");  // a stand-in mode, or "missing"
    QTest::addColumn<int>("limitMs");   // 0: the roomy limit
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<bool>("uploadReady");

    QTest::newRow("every tool succeeds")
        << QString() << QString() << 0
        << QStringList{deployed, runtimeCopied, repositoryBuilt, onlineBuilt, offlineBuilt, finishedLine} << true;
    QTest::newRow("robocopy exits 3, copies done")
        << QStringLiteral("robocopy") << QStringLiteral("exit 3") << 0
        << QStringList{deployed, runtimeCopied, repositoryBuilt, onlineBuilt, offlineBuilt, finishedLine} << true;
    QTest::newRow("robocopy exits 8, copies failed")
        << QStringLiteral("robocopy") << QStringLiteral("exit 8") << 0
        << QStringList{deployed,    QStringLiteral("robocopy RuntimeEnv failed: exit code 8"),
                       repositoryBuilt, onlineBuilt, offlineBuilt, unfinished("robocopy RuntimeEnv")}
        << false;
    QTest::newRow("repogen missing")
        << QStringLiteral("repogen") << QStringLiteral("missing") << 0
        << QStringList{deployed,    runtimeCopied, QStringLiteral("repogen repository failed: could not start"),
                       onlineBuilt, offlineBuilt,  unfinished("repogen repository")}
        << false;
    QTest::newRow("binarycreator exits 1")
        << QStringLiteral("binarycreator.exe") << QStringLiteral("exit 1") << 0
        << QStringList{deployed,
                       runtimeCopied,
                       repositoryBuilt,
                       QStringLiteral("binarycreator online_installer failed: exit code 1"),
                       QStringLiteral("binarycreator offline_install failed: exit code 1"),
                       unfinished("binarycreator online_installer, binarycreator offline_install")}
        << false;
    // The limit ends the wait; closing then kills the tool, which the
    // finish handler reports after the step's own line.
    QTest::newRow("repogen past its limit")
        << QStringLiteral("repogen") << QStringLiteral("hang") << 300
        << QStringList{deployed,    runtimeCopied, QStringLiteral("repogen repository failed: timed out after 300 ms"),
                       crashLine,   onlineBuilt,   offlineBuilt,
                       unfinished("repogen repository")}
        << false;
    QTest::newRow("windeployqt crashes")
        << QStringLiteral("windeployqt.exe") << QStringLiteral("crash") << 0
        << QStringList{crashLine,   QStringLiteral("windeployqt failed: crashed"), runtimeCopied, repositoryBuilt,
                       onlineBuilt, offlineBuilt, unfinished("windeployqt")}
        << false;
}

void ToolStepsTest::toolOutcomeDecidesItsLineAndTheRunsEnd()
{
    QFETCH(QString, tool);
    QFETCH(QString, mode);
    QFETCH(int, limitMs);
    QFETCH(QStringList, verdicts);
    QFETCH(bool, uploadReady);

    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    if (mode == QLatin1String("missing"))
        sample.tools().remove(tool);
    else if (!tool.isEmpty())
        sample.tools().setMode(tool, mode);
    if (limitMs > 0)
        limitOf(run.limits, tool) = limitMs;

    const PackagingResult result = runPackaging(HeadlessRun::inputsFor(sample), run.world());

    QCOMPARE(verdictLines(run.logLines()), verdicts);
    QCOMPARE(result.uploadReady(), uploadReady);
    // A failed tool skips nothing after it.
    QCOMPARE(sample.tools().calls(QStringLiteral("binarycreator.exe")).size(), 2);
}

void ToolStepsTest::installerChoicesAreReadWhenTheirStepIsReached()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    const QString output = sample.stagingFolder() + QStringLiteral("/output");

    PackagingWorld world = run.world();
    QStringList linesAtOnlineChoice;
    bool outputMadeBeforeOnlineChoice = false;
    QStringList linesAtOfflineChoice;
    world.onlineWanted = [&] {
        linesAtOnlineChoice = verdictLines(run.logLines());
        outputMadeBeforeOnlineChoice = QFileInfo(output).isDir();
        return true;
    };
    world.offlineWanted = [&] {
        linesAtOfflineChoice = verdictLines(run.logLines());
        return true;
    };

    QVERIFY(runPackaging(HeadlessRun::inputsFor(sample), world).uploadReady());

    QCOMPARE(linesAtOnlineChoice, (QStringList{deployed, runtimeCopied}));
    QVERIFY(outputMadeBeforeOnlineChoice);
    QCOMPARE(linesAtOfflineChoice, (QStringList{deployed, runtimeCopied, repositoryBuilt, onlineBuilt}));
}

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
    const ImmutableFile locked(runtime + QStringLiteral("/tensorflow.dll"));
    if (!locked.isSet())
        QSKIP("this file system or user cannot mark a file immutable");
    sample.tools().remove(QStringLiteral("robocopy"));

    const PackagingWorld world = run.world();
    PackagingContext context(HeadlessRun::inputsFor(sample), world);
    QCOMPARE(generateInstallers(context), StageEnd::GoOn);

    QVERIFY(run.logLines().contains(QStringLiteral("remove tensorflow.dll failed")));
    QVERIFY(run.logLines().contains(QStringLiteral("remove mklml.dll")));
    QCOMPARE(context.failedSteps,
             (QStringList{QStringLiteral("robocopy RuntimeEnv"), QStringLiteral("remove tensorflow.dll")}));
}

QTEST_GUILESS_MAIN(ToolStepsTest)
#include "tst_toolsteps.moc"
