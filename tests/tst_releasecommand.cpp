#include "app/MainWindow.h"
#include "command/TerminalProgress.h"
#include "settings/AppSettings.h"
#include "support/CompleteRun.h"
#include "packaging/StagingLayout.h"
#include "support/GitRepository.h"
#include "support/RepositoryFixture.h"
#include "support/SmallShare.h"
#include "support/FileTimes.h"
#include "support/FileTree.h"
#include "support/LocalShare.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"
#include "support/ScriptedTool.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

const QString finishedLine = QStringLiteral("打包完成,可上传至服务器");

// What one start of the console command gave.
struct CommandResult
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList lines;  // standard output, line by line
    QString errors;     // standard error
    QByteArray output;  // standard output as it came
};

// One start of the command with standard error on a pseudo-terminal.
struct TerminalResult
{
    int exitCode = -1;
    QByteArray output;    // standard output, which went to a file
    QByteArray terminal;  // what the terminal received
};

QString shellQuoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

#ifdef Q_OS_UNIX
// The lines a terminal shows after receiving these bytes, the one the cursor
// is on last: a carriage return goes back to the line's start, ESC [ K
// erases from the cursor to the line's end, a line feed ends the line, and
// any other character is written over what the line holds there.
QStringList screenAfter(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    QString line;
    int cursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == QLatin1Char('\r')) {
            cursor = 0;
        } else if (character == QLatin1Char('\n')) {
            lines.append(line);
            line.clear();
            cursor = 0;
        } else if (character == QChar(0x1b) && text.mid(i, 3) == QStringLiteral("\x1b[K")) {
            line.truncate(cursor);
            i += 2;
        } else {
            if (cursor < line.size())
                line[cursor] = character;
            else
                line.append(character);
            ++cursor;
        }
    }
    lines.append(line);
    return lines;
}
#endif

// The sample release with the settings.ini a pipeline machine would have:
// the stand-in tool folders, the staging folder, the plug-in server and a
// local folder standing in for the release server.
class CommandFixture
{
public:
    CommandFixture()
        : sample(m_root.filePath(QStringLiteral("sample")))
    {
        shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("env/qt"), sample.tools().qtBinFolder());
        settings.setValue(QStringLiteral("env/qtifw"), sample.tools().qtifwBinFolder());
        settings.setValue(QStringLiteral("folder/package"), sample.stagingFolder());
        settings.setValue(pluginServerKey(), sample.pluginServer());
        // "//" + this + "/download" names release-host/download.
        settings.setValue(releaseServerKey(), localShareServer(releaseHost()));
        // Archives made at once end in either order; the tests that compare
        // a run's lines exactly need one order.
        settings.setValue(installerThreadsKey(), 1);
        // The stand-in repogen makes no archives to read back.
        settings.setValue(installerVerifyKey(), false);
    }

    QString settingsPath() const { return sample.folder() + QStringLiteral("/settings.ini"); }
    QString releaseHost() const { return sample.folder() + QStringLiteral("/release-host"); }
    QString shareRepository() const { return releaseHost() + QStringLiteral("/download/repository"); }

    QStringList packageArguments() const
    {
        return {QStringLiteral("package"), QStringLiteral("--product"), sample.productExecutable(),
                QStringLiteral("--project"), sample.projectFile()};
    }

    // Starts the command in the sample's folder; whileRunning, when given,
    // runs with the process once it has started.
    CommandResult run(const QStringList &arguments, const std::function<void(QProcess &)> &whileRunning = {})
    {
        QProcess command;
        command.setWorkingDirectory(sample.folder());
        command.start(QStringLiteral(RELEASE_COMMAND_PATH), arguments);
        CommandResult result;
        if (!command.waitForStarted(30000))
            return result;
        if (whileRunning)
            whileRunning(command);
        command.waitForFinished(120000);
        result.exitCode = command.exitCode();
        result.exitStatus = command.exitStatus();
        result.output = command.readAllStandardOutput();
        const QString output = QString::fromUtf8(result.output);
        result.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : result.lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
        result.errors = QString::fromUtf8(command.readAllStandardError());
        return result;
    }

    // Starts the command in the sample's folder inside `script`, which puts
    // it on a pseudo-terminal, with its standard output sent to a file, as
    // `starlingcraft-release ... > release.log` in a terminal does.
    TerminalResult runOnTerminal(const QStringList &arguments)
    {
        const QString outputFile = sample.folder() + QStringLiteral("/terminal-run-output.txt");
        QString command = QStringLiteral("exec ") + shellQuoted(QStringLiteral(RELEASE_COMMAND_PATH));
        for (const QString &argument : arguments)
            command += QLatin1Char(' ') + shellQuoted(argument);
        command += QStringLiteral(" > ") + shellQuoted(outputFile);

        QProcess script;
        script.setWorkingDirectory(sample.folder());
        script.setStandardInputFile(QProcess::nullDevice());
        // The typescript goes nowhere; script's own output is the terminal's.
        script.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                                command, QStringLiteral("/dev/null")});
        TerminalResult result;
        if (!script.waitForStarted(30000) || !script.waitForFinished(120000))
            return result;
        result.exitCode = script.exitCode();
        result.terminal = script.readAllStandardOutput();
        result.output = FileTree::readFile(outputFile);
        return result;
    }

    // settings.ini as an operator writes it by hand for a pipeline machine,
    // with the sample's plug-in server and release share.
    QString handWrittenSettings(const QString &qt, const QString &qtifw, const QString &staging) const
    {
        return QStringLiteral("; nightly release job\n[env]\nqt=%1\nqtifw=%2\n\n[folder]\n; emptied by every run\n"
                              "package=%3\n\n[plugins]\nserver=%4\n[publish]\nserver=%5\n"
                              "[installer]\n; the stand-in repogen makes no archives to read back\nverify=false\n")
            .arg(qt, qtifw, staging, sample.pluginServer(), localShareServer(releaseHost()));
    }

    void writeSettings(const QByteArray &bytes) const { FileTree::writeFileAt(settingsPath(), bytes); }

    // A folder of the sample as a path relative to the sample's folder, the
    // working folder of the command, in Windows' form.
    QString relativeWithBackslashes(const QString &path) const
    {
        return QDir::toNativeSeparators(QDir(sample.folder()).relativeFilePath(path)).replace(QLatin1Char('/'),
                                                                                          QLatin1Char('\\'));
    }

private:
    QTemporaryDir m_root;

public:
    SampleRelease sample;
};

// The release record a run wrote, read as a pipeline reads it.
QJsonObject readReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What the record says of every file below output: path, size, SHA-256.
QJsonArray filesAsRecorded(const QString &output)
{
    QJsonArray files;
    for (const QString &file : FileTree::filesBelow(output)) {
        const QByteArray content = FileTree::readFile(output + QLatin1Char('/') + file);
        files.append(QJsonObject{{QStringLiteral("path"), file},
                                 {QStringLiteral("size"), content.size()},
                                 {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(
                                      content, QCryptographicHash::Sha256).toHex())}});
    }
    return files;
}

// The record's files in the order filesBelow gives.
QJsonArray sortedByPath(const QJsonArray &files)
{
    QMap<QString, QJsonValue> byPath;
    for (const QJsonValue file : files)
        byPath.insert(file.toObject().value(QStringLiteral("path")).toString(), file);
    QJsonArray sorted;
    for (const QJsonValue &file : byPath)
        sorted.append(file);
    return sorted;
}

QString headOf(const QString &repository)
{
    QProcess git;
    git.setWorkingDirectory(repository);
    git.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    git.waitForFinished(30000);
    return QString::fromLatin1(git.readAllStandardOutput()).trimmed();
}

const QString noRecordLine = QStringLiteral("上传失败：没有发布记录 %1，output 不是一次完成的打包留下的；请重新打包");

} // namespace

class ReleaseCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void completeRunGivesTheWindowsLinesAndExitsZero();
    void runEndingsGiveTheirExitStatus_data();
    void runEndingsGiveTheirExitStatus();
    void valuesLeftOutComeFromSettingsWhichStayUntouched();
    void compressionLevelComesFromTheSettingsFile();
    void commandLineErrorsGoToStandardErrorWithStatus64_data();
    void commandLineErrorsGoToStandardErrorWithStatus64();
    void helpAndVersionExitZero();
    void interruptStopsTheRunningToolAndStartsNoOther();
    void aSecondRunOnAStagingFolderInUseIsRefusedAndRemovesNothing();
    void aLockLeftByARunThatCrashedDoesNotBlockTheNext();
    void uploadFollowsACompleteRunWhenAskedFor();
    void uploadAloneTakesTheStagingFoldersOutput();
    void handWrittenSettingsAreReadAsMeant_data();
    void handWrittenSettingsAreReadAsMeant();
    void settingsInTheSystemCodePageAreReadInItOrRefused();
    void closedOutputLetsTheRunAndTheUploadFinish_data();
    void closedOutputLetsTheRunAndTheUploadFinish();
    void reportDescribesACompleteRunAsItsRecordDoes();
    void reportOfARunThatDidNotCompleteClaimsNothing_data();
    void reportOfARunThatDidNotCompleteClaimsNothing();
    void uploadAfterACancelledRunIsRefusedAndTheShareUntouched();
    void uploadAfterAHandEditedOutputIsRefused();
    void uploadOfARepositoryWithAnEmptyArchiveIsRefused();
    void secondUploadOfAnUnchangedReleaseRewritesNothing();
    void fullShareAfterASameNameReplacementGetsItsOwnLine();
    void uploadOfAnEmptyStagingTextIsRefused();
    void failedRunsReportInPlaceOfTheRecordIsNotUploaded();
    void statusLineFitsTheTerminal_data();
    void statusLineFitsTheTerminal();
    void progressShowsOnATerminalAndLeavesStandardOutputAsItWas();
    void noProgressWithoutATerminalOrWhenTurnedOff();
};

void ReleaseCommandTest::completeRunGivesTheWindowsLinesAndExitsZero()
{
    CommandFixture fixture;
    QStringList windowLines;
    {
        SampleWindow window(fixture.sample);
        window.chooseInstallers(true, true);
        window.package();
        windowLines = window.consoleLines();
    }
    // The window also stored what it ran with; the command reads the same.
    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.last(), finishedLine);
    QCOMPARE(result.lines, windowLines);
    QVERIFY(result.errors.isEmpty());
    QVERIFY(QFileInfo::exists(fixture.sample.stagingFolder() + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
}

void ReleaseCommandTest::runEndingsGiveTheirExitStatus_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("a tool fails: 1") << QStringLiteral("repogen fails") << 1
                                     << QStringLiteral("打包未完成，失败的步骤：repogen repository");
    QTest::newRow("staging folder refused: 2") << QStringLiteral("staging is the source tree") << 2
                                               << QStringLiteral("打包文件夹不安全，不能清空：{source}");
    QTest::newRow("tool missing: 2") << QStringLiteral("no windeployqt") << 2
                                     << QStringLiteral("检查的路径：{qt}/windeployqt.exe");
    QTest::newRow("no product chosen: 2") << QStringLiteral("no product") << 2
                                          << QStringLiteral("请先选择Starlingcraft.exe");
    QTest::newRow("no version: 2") << QStringLiteral("no repository") << 2 << QStringLiteral("获取源代码版本失败");
}

void ReleaseCommandTest::runEndingsGiveTheirExitStatus()
{
    QFETCH(QString, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);

    CommandFixture fixture;
    QStringList arguments = fixture.packageArguments();
    const QString source = fixture.sample.sourceTree();
    if (situation == QLatin1String("repogen fails"))
        fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    else if (situation == QLatin1String("staging is the source tree"))
        arguments << QStringLiteral("--staging") << source;
    else if (situation == QLatin1String("no windeployqt"))
        fixture.sample.tools().remove(QStringLiteral("windeployqt.exe"));
    else if (situation == QLatin1String("no product"))
        arguments = QStringList{QStringLiteral("package"), QStringLiteral("--project"), fixture.sample.projectFile()};
    else if (situation == QLatin1String("no repository"))
        QDir(source + QStringLiteral("/.git")).removeRecursively();
    const QStringList sourceBefore = FileTree::filesBelow(source);

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.lines.isEmpty());
    QString expectedLast = QString(lastLine).replace(QStringLiteral("{source}"), source);
    if (expectedLast.contains(QStringLiteral("{qt}"))) {
        // The tool check names the path it looked at in the system's own form.
        expectedLast = QDir::toNativeSeparators(
            expectedLast.replace(QStringLiteral("{qt}"), fixture.sample.tools().qtBinFolder()));
        QCOMPARE(result.lines.value(result.lines.size() - 2), QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录"));
    }
    QCOMPARE(result.lines.last(), expectedLast);
    if (situation != QLatin1String("no repository"))
        QCOMPARE(FileTree::filesBelow(source), sourceBefore);
}

void ReleaseCommandTest::valuesLeftOutComeFromSettingsWhichStayUntouched()
{
    CommandFixture fixture;
    const QString otherStaging = fixture.sample.folder() + QStringLiteral("/other-staging");
    const QByteArray settingsBefore = FileTree::readFile(fixture.settingsPath());

    const CommandResult result = fixture.run(fixture.packageArguments()
                                             << QStringLiteral("--staging") << otherStaging
                                             << QStringLiteral("--no-online"));

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(FileTree::readFile(fixture.settingsPath()), settingsBefore);
    QVERIFY(QFileInfo::exists(otherStaging + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
    QVERIFY(!QFileInfo::exists(otherStaging + QStringLiteral("/output/repository")));
    QVERIFY(!QFileInfo::exists(fixture.sample.stagingFolder()));
    // The tools came from settings.ini.
    QCOMPARE(fixture.sample.tools().calls(QStringLiteral("windeployqt.exe")).size(), 1);
}

void ReleaseCommandTest::compressionLevelComesFromTheSettingsFile()
{
    CommandFixture fixture;
    {
        QSettings settings(fixture.settingsPath(), QSettings::IniFormat);
        settings.setValue(installerCompressionKey(), QStringLiteral("1"));
    }

    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(result.exitCode, 0);
    const QVector<StandInCall> repositories = fixture.sample.tools().calls(QStringLiteral("repogen"));
    QCOMPARE(repositories.size(), 1);
    QCOMPARE(repositories.first().arguments,
             (QStringList{QStringLiteral("-v"), QStringLiteral("--update-new-components"), QStringLiteral("--ac"),
                          QStringLiteral("1"), QStringLiteral("-p"), QStringLiteral("packages"),
                          QStringLiteral("output/repository")}));
    const QVector<StandInCall> installers = fixture.sample.tools().calls(QStringLiteral("binarycreator.exe"));
    QCOMPARE(installers.size(), 2);
    for (const StandInCall &call : installers) {
        const int levelAt = call.arguments.indexOf(QStringLiteral("--ac")) + 1;
        QVERIFY2(levelAt > 0, qPrintable(call.arguments.join(QLatin1Char(' '))));
        QCOMPARE(call.arguments.value(levelAt), QStringLiteral("1"));
    }
}

void ReleaseCommandTest::commandLineErrorsGoToStandardErrorWithStatus64_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no action") << QStringList();
    QTest::newRow("unknown action") << QStringList{QStringLiteral("publish")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("package"), QStringLiteral("--fast")};
    QTest::newRow("option without its value") << QStringList{QStringLiteral("package"), QStringLiteral("--product")};
    QTest::newRow("two actions") << QStringList{QStringLiteral("package"), QStringLiteral("upload")};
    QTest::newRow("a packaging option to upload")
        << QStringList{QStringLiteral("upload"), QStringLiteral("--no-offline")};
}

void ReleaseCommandTest::commandLineErrorsGoToStandardErrorWithStatus64()
{
    QFETCH(QStringList, arguments);
    CommandFixture fixture;

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, 64);
    QCOMPARE(result.lines, QStringList());
    QVERIFY(result.errors.contains(QStringLiteral("starlingcraft-release package")));
    QVERIFY(!QFileInfo::exists(fixture.sample.stagingFolder()));
}

void ReleaseCommandTest::helpAndVersionExitZero()
{
    CommandFixture fixture;
    const CommandResult help = fixture.run({QStringLiteral("--help")});
    const CommandResult version = fixture.run({QStringLiteral("--version")});

    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.lines.join(QLatin1Char('\n')).contains(QStringLiteral("--no-offline")));
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.lines, QStringList{QStringLiteral("starlingcraft-release ") + QStringLiteral(RELEASE_ASSISTANT_VERSION)});
}

void ReleaseCommandTest::interruptStopsTheRunningToolAndStartsNoOther()
{
#ifndef Q_OS_UNIX
    QSKIP("sends SIGINT; the console control handler cannot be reached from a test on this system");
#else
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("hang"));

    const CommandResult result = fixture.run(fixture.packageArguments(), [&](QProcess &command) {
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("windeployqt.exe")).isEmpty(), 30000);
        ::kill(static_cast<pid_t>(command.processId()), SIGINT);
    });

    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 130);
    QCOMPARE(result.lines.last(), QStringLiteral("打包已取消"));
    QVERIFY(!result.lines.join(QLatin1Char('\n')).contains(QStringLiteral("timed out")));
    for (const char *tool : {"robocopy", "repogen", "binarycreator.exe"})
        QVERIFY2(tools.calls(QLatin1String(tool)).isEmpty(), tool);
#endif
}

void ReleaseCommandTest::aSecondRunOnAStagingFolderInUseIsRefusedAndRemovesNothing()
{
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    const QString gate = fixture.sample.folder() + QStringLiteral("/gate");
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("until ") + gate);
    const QString staging = fixture.sample.stagingFolder();

    CommandResult second;
    QStringList stagingWhileTheFirstRuns;
    const CommandResult first = fixture.run(fixture.packageArguments(), [&](QProcess &) {
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("windeployqt.exe")).isEmpty(), 30000);
        stagingWhileTheFirstRuns = FileTree::filesBelow(staging);
        second = fixture.run(fixture.packageArguments());
        QCOMPARE(FileTree::filesBelow(staging), stagingWhileTheFirstRuns);
        FileTree::writeFileAt(gate);
    });

    QCOMPARE(second.exitCode, 2);
    QCOMPARE(second.lines, QStringList{QStringLiteral("打包文件夹正在被另一个打包使用：") + staging});
    QVERIFY(stagingWhileTheFirstRuns.contains(QStringLiteral("packages/Starlingcraft/meta/package.xml")));
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.lines.last(), finishedLine);
    QCOMPARE(tools.calls(QStringLiteral("windeployqt.exe")).size(), 1);
}

void ReleaseCommandTest::aLockLeftByARunThatCrashedDoesNotBlockTheNext()
{
    CommandFixture fixture;
    StandInTools &tools = fixture.sample.tools();
    const QString gate = fixture.sample.folder() + QStringLiteral("/gate");
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("until ") + gate);

    const CommandResult crashed = fixture.run(fixture.packageArguments(), [&](QProcess &command) {
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("windeployqt.exe")).isEmpty(), 30000);
        command.kill();
    });
    QCOMPARE(crashed.exitStatus, QProcess::CrashExit);
    // Lets a stand-in that outlived the command end.
    FileTree::writeFileAt(gate);
    tools.setMode(QStringLiteral("windeployqt.exe"), QString());

    const CommandResult next = fixture.run(fixture.packageArguments());

    QCOMPARE(next.exitCode, 0);
    QCOMPARE(next.lines.last(), finishedLine);
}

void ReleaseCommandTest::uploadFollowsACompleteRunWhenAskedFor()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));

    const CommandResult result = fixture.run(fixture.packageArguments() << QStringLiteral("--upload"));

    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.lines.contains(finishedLine));
    QCOMPARE(result.lines.last(), QStringLiteral("上传完成"));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/repository/Updates.xml")));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/online_installer_")
                              + SampleRelease::versionString()));
}

void ReleaseCommandTest::uploadAloneTakesTheStagingFoldersOutput()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    FileTree::writeFile(fixture.sample.stagingFolder(), QStringLiteral("output/offline_installer_V1.5.9"), "ready");
    QVERIFY(recordCompleteRun(fixture.sample.stagingFolder()));

    const CommandResult uploaded = fixture.run({QStringLiteral("upload")});
    const CommandResult nothing =
        fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), fixture.sample.folder() + "/empty"});
    fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    const CommandResult failedRun = fixture.run(fixture.packageArguments() << QStringLiteral("--upload"));

    QCOMPARE(uploaded.exitCode, 0);
    QCOMPARE(FileTree::readFile(fixture.shareRepository() + QStringLiteral("/offline_installer_V1.5.9")),
             QByteArray("ready"));
    QCOMPARE(nothing.exitCode, 2);
    // No upload after a run that did not complete.
    QCOMPARE(failedRun.exitCode, 1);
    QVERIFY(!failedRun.lines.contains(QStringLiteral("上传完成")));
}

void ReleaseCommandTest::handWrittenSettingsAreReadAsMeant_data()
{
    QTest::addColumn<QString>("encoding");   // "utf-8" or "utf-8 bom"
    QTest::addColumn<QString>("tools");      // "absolute", "relative" or "command line"
    QTest::addColumn<QString>("stagingName");

    QTest::newRow("UTF-8 without a byte-order mark, ';' and ',' in a Chinese staging folder")
        << "utf-8" << "absolute" << QStringLiteral("打包 目录;old,x");
    QTest::newRow("UTF-8 with a byte-order mark") << "utf-8 bom" << "absolute" << QStringLiteral("打包 目录");
    QTest::newRow("relative tool folders with backslashes, single and doubled")
        << "utf-8" << "relative" << QStringLiteral("staging");
    QTest::newRow("relative tool folders on the command line")
        << "utf-8" << "command line" << QStringLiteral("staging");
}

void ReleaseCommandTest::handWrittenSettingsAreReadAsMeant()
{
    QFETCH(QString, encoding);
    QFETCH(QString, tools);
    QFETCH(QString, stagingName);

    CommandFixture fixture;
    StandInTools &standIns = fixture.sample.tools();
    const QString staging = fixture.sample.folder() + QLatin1Char('/') + stagingName;
    QStringList arguments = fixture.packageArguments();
    QString qt = standIns.qtBinFolder();
    QString qtifw = standIns.qtifwBinFolder();
    if (tools == QLatin1String("relative")) {
        qt = fixture.relativeWithBackslashes(qt);
        qtifw = fixture.relativeWithBackslashes(qtifw).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    } else if (tools == QLatin1String("command line")) {
        arguments << QStringLiteral("--qt") << fixture.relativeWithBackslashes(qt) << QStringLiteral("--qtifw")
                  << fixture.relativeWithBackslashes(qtifw);
        qt = QStringLiteral("nowhere");
        qtifw = QStringLiteral("nowhere");
    }
    QByteArray bytes = fixture.handWrittenSettings(qt, qtifw, staging).toUtf8();
    if (encoding == QLatin1String("utf-8 bom"))
        bytes.prepend("\xEF\xBB\xBF");
    fixture.writeSettings(bytes);

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.last(), finishedLine);
    QVERIFY(QFileInfo::exists(staging + QStringLiteral("/output/offline_installer_") + SampleRelease::versionString()));
    // The tools started were the ones the check found.
    QCOMPARE(standIns.calls(QStringLiteral("windeployqt.exe")).size(), 1);
    QCOMPARE(standIns.calls(QStringLiteral("repogen")).size(), 1);
    QCOMPARE(FileTree::readFile(fixture.settingsPath()), bytes);
}

void ReleaseCommandTest::settingsInTheSystemCodePageAreReadInItOrRefused()
{
    QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    if (!gbk)
        QSKIP("this Qt has no GBK codec");
    CommandFixture fixture;
    const QString staging = fixture.sample.folder() + QStringLiteral("/打包 目录");
    const QString text = fixture.handWrittenSettings(fixture.sample.tools().qtBinFolder(),
                                                     fixture.sample.tools().qtifwBinFolder(), staging);
    const QByteArray bytes = gbk->fromUnicode(text);
    fixture.writeSettings(bytes);
    // The command runs on this machine, in this machine's code page: GBK on
    // a Chinese Windows gives the folder above, a Western one another name
    // for the same bytes, and a UTF-8 one nothing the tool could trust.
    QTextCodec *const local = QTextCodec::codecForLocale();
    const bool refused = local->mibEnum() == 106;
    if (!refused && local->fromUnicode(local->toUnicode(bytes)) != bytes)
        QSKIP(qPrintable(QStringLiteral("the system's code page (%1) does not hold these bytes")
                             .arg(QString::fromLatin1(local->name()))));
    const QString stagingInLocalCodePage = local->toUnicode(gbk->fromUnicode(staging));

    const CommandResult result = fixture.run(fixture.packageArguments());

    QCOMPARE(FileTree::readFile(fixture.settingsPath()), bytes);
    if (refused) {
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.lines,
                 QStringList{QStringLiteral("设置文件既不是UTF-8编码，也不能按本机的系统代码页读取，未使用：%1")
                                 .arg(QDir::toNativeSeparators(fixture.settingsPath()))});
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(!QFileInfo::exists(fixture.sample.stagingFolder()));
        return;
    }
    QCOMPARE(result.exitCode, 0);
    QVERIFY(QFileInfo::exists(stagingInLocalCodePage + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
}

void ReleaseCommandTest::closedOutputLetsTheRunAndTheUploadFinish_data()
{
    QTest::addColumn<QString>("reader");
#ifdef Q_OS_UNIX
    QTest::newRow("| head -1") << "head -1";
#endif
    QTest::newRow("a reader that leaves after the first line") << "first line";
}

void ReleaseCommandTest::closedOutputLetsTheRunAndTheUploadFinish()
{
    QFETCH(QString, reader);

    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    StandInTools &tools = fixture.sample.tools();
    // The first lines are out long before the deployment tool is done, so
    // every line after it meets a pipe nobody reads any more.
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("sleep 1500"));
    const QStringList arguments = fixture.packageArguments() << QStringLiteral("--upload");

    QProcess command;
    QProcess firstLine;
    for (QProcess *process : {&command, &firstLine})
        process->setWorkingDirectory(fixture.sample.folder());
    if (reader == QLatin1String("head -1")) {
        firstLine.start(QStringLiteral("bash"),
                        QStringList{QStringLiteral("-c"),
                                    QStringLiteral("\"$0\" \"$@\" | head -1; exit \"${PIPESTATUS[0]}\""),
                                    QStringLiteral(RELEASE_COMMAND_PATH)}
                            + arguments);
        QVERIFY(firstLine.waitForFinished(120000));
        QCOMPARE(firstLine.exitStatus(), QProcess::NormalExit);
        // bash gives the command's own status; a death by SIGPIPE is 141.
        QCOMPARE(firstLine.exitCode(), 0);
    } else {
        const QString readerPath =
            installScriptedTool(fixture.sample.folder(), QStringLiteral("first-line"), "line\n");
        QVERIFY(!readerPath.isEmpty());
        command.setStandardOutputProcess(&firstLine);
        firstLine.start(readerPath, QStringList());
        QVERIFY(firstLine.waitForStarted(30000));
        command.start(QStringLiteral(RELEASE_COMMAND_PATH), arguments);
        QVERIFY(command.waitForFinished(120000));
        QVERIFY(firstLine.waitForFinished(30000));
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), 0);
    }
    const QString shown = QString::fromUtf8(firstLine.readAllStandardOutput()).trimmed();

    QVERIFY(!shown.isEmpty());
    QVERIFY2(!shown.contains(QLatin1Char('\n')), qPrintable(shown));
    // The run went on past the deployment tool to its installers, and the
    // upload after it.
    QCOMPARE(tools.calls(QStringLiteral("binarycreator.exe")).size(), 2);
    QVERIFY(QFileInfo::exists(fixture.sample.stagingFolder() + QStringLiteral("/output/offline_installer_")
                              + SampleRelease::versionString()));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/repository/Updates.xml")));
    QVERIFY(QFileInfo::exists(fixture.shareRepository() + QStringLiteral("/online_installer_")
                              + SampleRelease::versionString()));
}

void ReleaseCommandTest::reportDescribesACompleteRunAsItsRecordDoes()
{
    CommandFixture fixture;
    {
        QSettings settings(fixture.settingsPath(), QSettings::IniFormat);
        settings.setValue(installerCompressionKey(), QStringLiteral("1"));
    }
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/reports/nightly.json");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const CommandResult result = fixture.run(fixture.packageArguments() << QStringLiteral("--report") << reportPath);

    QCOMPARE(result.exitCode, 0);
    const StagingLayout layout(fixture.sample.stagingFolder());
    // The report is the record the run left beside output, byte for byte.
    QCOMPARE(FileTree::readFile(reportPath), FileTree::readFile(layout.record));
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("record")).toString(), QStringLiteral("Starlingcraft release record"));
    QCOMPARE(report.value(QStringLiteral("format")).toInt(), 1);
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), QStringLiteral("completed"));
    QCOMPARE(report.value(QStringLiteral("endingLine")).toString(), finishedLine);
    QCOMPARE(report.value(QStringLiteral("failedSteps")).toArray(), QJsonArray());
    QCOMPARE(report.value(QStringLiteral("version")).toString(), SampleRelease::versionString());
    QCOMPARE(report.value(QStringLiteral("sourceVersion")).toString(), QStringLiteral("2.3.4"));
    QCOMPARE(report.value(QStringLiteral("releaseDate")).toString(), QDate::currentDate().toString(Qt::ISODate));
    const QDateTime finished =
        QDateTime::fromString(report.value(QStringLiteral("finished")).toString(), Qt::ISODate);
    QVERIFY2(finished >= before && finished <= QDateTime::currentDateTime(),
             qPrintable(report.value(QStringLiteral("finished")).toString()));
    if (fixture.sample.hasRealRepository())
        QCOMPARE(report.value(QStringLiteral("sourceCommit")).toString(), headOf(fixture.sample.sourceTree()));
    else
        QVERIFY(report.value(QStringLiteral("sourceCommit")).isNull());
    QCOMPARE(report.value(QStringLiteral("sourceTree")).toString(), fixture.sample.sourceTree());
    QCOMPARE(report.value(QStringLiteral("product")).toString(), fixture.sample.productExecutable());
    QCOMPARE(report.value(QStringLiteral("stagingFolder")).toString(), layout.root);
    QCOMPARE(report.value(QStringLiteral("options")).toObject(),
             (QJsonObject{{QStringLiteral("online"), true},
                          {QStringLiteral("offline"), true},
                          {QStringLiteral("compression"), 1}}));
    const QJsonArray files = report.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 3);
    QCOMPARE(sortedByPath(files), filesAsRecorded(layout.output));
}

void ReleaseCommandTest::reportOfARunThatDidNotCompleteClaimsNothing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("endingLine");
    QTest::addColumn<QStringList>("failedSteps");
    QTest::addColumn<bool>("filesListed");

    QTest::newRow("a tool failed") << QStringLiteral("repogen fails") << 1 << QStringLiteral("steps-failed")
                                   << QStringLiteral("打包未完成，失败的步骤：repogen repository")
                                   << QStringList{QStringLiteral("repogen repository")} << true;
    QTest::newRow("a check stopped it") << QStringLiteral("staging is the source tree") << 2
                                        << QStringLiteral("stopped")
                                        << QStringLiteral("打包文件夹不安全，不能清空：{source}") << QStringList() << false;
    QTest::newRow("a tool missing before the run") << QStringLiteral("no windeployqt") << 2
                                                   << QStringLiteral("stopped")
                                                   << QStringLiteral("检查的路径：{qt}/windeployqt.exe") << QStringList()
                                                   << false;
}

void ReleaseCommandTest::reportOfARunThatDidNotCompleteClaimsNothing()
{
    QFETCH(QString, situation);
    QFETCH(int, exitCode);
    QFETCH(QString, ending);
    QFETCH(QString, endingLine);
    QFETCH(QStringList, failedSteps);
    QFETCH(bool, filesListed);

    CommandFixture fixture;
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/report.json");
    QStringList arguments = fixture.packageArguments() << QStringLiteral("--report") << reportPath;
    if (situation == QLatin1String("repogen fails"))
        fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    else if (situation == QLatin1String("staging is the source tree"))
        arguments << QStringLiteral("--staging") << fixture.sample.sourceTree();
    else if (situation == QLatin1String("no windeployqt"))
        fixture.sample.tools().remove(QStringLiteral("windeployqt.exe"));

    const CommandResult result = fixture.run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    endingLine.replace(QStringLiteral("{source}"), fixture.sample.sourceTree());
    if (endingLine.contains(QStringLiteral("{qt}")))
        endingLine = QDir::toNativeSeparators(endingLine.replace(QStringLiteral("{qt}"), fixture.sample.tools().qtBinFolder()));
    QCOMPARE(result.lines.last(), endingLine);
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(true), false);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), ending);
    QCOMPARE(report.value(QStringLiteral("endingLine")).toString(), endingLine);
    QCOMPARE(report.value(QStringLiteral("failedSteps")).toVariant().toStringList(), failedSteps);
    QCOMPARE(report.value(QStringLiteral("product")).toString(), fixture.sample.productExecutable());
    const StagingLayout layout(fixture.sample.stagingFolder());
    if (filesListed) {
        QCOMPARE(report.value(QStringLiteral("version")).toString(), SampleRelease::versionString());
        QCOMPARE(sortedByPath(report.value(QStringLiteral("files")).toArray()), filesAsRecorded(layout.output));
    } else {
        QVERIFY(report.value(QStringLiteral("version")).isNull());
        QVERIFY(report.value(QStringLiteral("files")).isNull());
    }
    // Nothing in the staging folder vouches for a release.
    QVERIFY(!QFileInfo::exists(layout.record));
}

void ReleaseCommandTest::uploadAfterACancelledRunIsRefusedAndTheShareUntouched()
{
#ifndef Q_OS_UNIX
    QSKIP("sends SIGINT; the console control handler cannot be reached from a test on this system");
#else
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments() << QStringLiteral("--upload")).exitCode, 0);
    const FileStates published = fileStatesBelow(fixture.shareRepository());
    QVERIFY(!published.isEmpty());

    // The next run of the same version, stopped while repogen compresses.
    StandInTools &tools = fixture.sample.tools();
    tools.setMode(QStringLiteral("repogen"), QStringLiteral("hang"));
    const QString reportPath = fixture.sample.folder() + QStringLiteral("/cancelled.json");
    const CommandResult cancelled =
        fixture.run(fixture.packageArguments() << QStringLiteral("--report") << reportPath, [&](QProcess &command) {
            QTRY_VERIFY_WITH_TIMEOUT(tools.calls(QStringLiteral("repogen")).size() == 2, 30000);
            ::kill(static_cast<pid_t>(command.processId()), SIGINT);
        });
    QCOMPARE(cancelled.exitCode, 130);
    const QJsonObject report = readReport(reportPath);
    QCOMPARE(report.value(QStringLiteral("ending")).toString(), QStringLiteral("cancelled"));
    QCOMPARE(report.value(QStringLiteral("endingLine")).toString(), QStringLiteral("打包已取消"));
    QCOMPARE(report.value(QStringLiteral("complete")).toBool(true), false);

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines, QStringList{noRecordLine.arg(StagingLayout(fixture.sample.stagingFolder()).record)});
    QCOMPARE(fileStatesBelow(fixture.shareRepository()), published);
#endif
}

void ReleaseCommandTest::uploadAfterAHandEditedOutputIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments()).exitCode, 0);
    const StagingLayout layout(fixture.sample.stagingFolder());
    const QString installer = layout.output + QStringLiteral("/online_installer_") + SampleRelease::versionString();
    FileTree::writeFileAt(installer, "installer\nwith a line added by hand\n");

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines,
             QStringList({QStringLiteral("打包完成后被改动：") + installer,
                          QStringLiteral("上传失败：output 中有 1 个文件与发布记录 %1 不一致，请重新打包").arg(layout.record)}));
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::uploadOfARepositoryWithAnEmptyArchiveIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    const QString staging = fixture.sample.folder() + QStringLiteral("/copied-staging");
    const QString repository = staging + QStringLiteral("/output/repository");
    writeRepository(repository, nextReleaseComponents(), nextMetadataName(), "combined metadata");
    // repogen stopped while compressing; the record says so as well, as
    // a record written over such an output would.
    const QString archive = repository + QStringLiteral("/Starlingcraft/V1.5.2.3.4content.7z");
    FileTree::writeFileAt(archive, QByteArray());
    QVERIFY(recordCompleteRun(staging));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), staging});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines,
             QStringList{QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：文件是空的").arg(archive)});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::secondUploadOfAnUnchangedReleaseRewritesNothing()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    QCOMPARE(fixture.run(fixture.packageArguments() << QStringLiteral("--upload")).exitCode, 0);
    ageFilesBelow(fixture.shareRepository());
    const FileStates published = fileStatesBelow(fixture.shareRepository());

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 0);
    const QString output = StagingLayout(fixture.sample.stagingFolder()).output;
    const QString version = SampleRelease::versionString();
    QCOMPARE(upload.lines, QStringList({QStringLiteral("copy %1/offline_installer_%2 unchanged").arg(output, version),
                                        QStringLiteral("copy %1/online_installer_%2 unchanged").arg(output, version),
                                        QStringLiteral("copy %1/repository/Updates.xml unchanged").arg(output),
                                        QStringLiteral("上传完成")}));
    QCOMPARE(fileStatesBelow(fixture.shareRepository()), published);
}

void ReleaseCommandTest::fullShareAfterASameNameReplacementGetsItsOwnLine()
{
    CommandFixture fixture;
    const QString shareRoot = fixture.releaseHost() + QStringLiteral("/download");
    SmallShare small(shareRoot, 1024 * 1024);
    if (!small.mounted())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: %1").arg(small.failure())));
    const QString shareIndex = fixture.shareRepository() + QStringLiteral("/repository/Updates.xml");
    writeRepository(fixture.shareRepository() + QStringLiteral("/repository"), previousReleaseComponents(),
                    previousMetadataName(), "previous metadata");
    const QByteArray previousIndex = FileTree::readFile(shareIndex);
    const QString staging = fixture.sample.folder() + QStringLiteral("/next-staging");
    writeRepository(staging + QStringLiteral("/output/repository"), nextReleaseComponents(), nextMetadataName(),
                    "next metadata");
    QVERIFY(recordCompleteRun(staging));
    QVERIFY(small.leaveFree(freeBytesForTheNextRelease));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), staging});

    QCOMPARE(upload.exitCode, 1);
    QCOMPARE(upload.lines.mid(upload.lines.size() - 2),
             QStringList({QStringLiteral("copy %1/output/repository/RuntimeEnv/1.0meta.7z 0").arg(staging),
                          lineOfTheFullShare()}));
    QCOMPARE(FileTree::readFile(shareIndex), previousIndex);
}

void ReleaseCommandTest::uploadOfAnEmptyStagingTextIsRefused()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    // The working folder's own output, which an empty text would name.
    FileTree::writeFile(fixture.sample.folder(), QStringLiteral("output/stray_installer.exe"), "stray");
    QVERIFY(recordCompleteRun(fixture.sample.folder()));

    const CommandResult upload = fixture.run({QStringLiteral("upload"), QStringLiteral("--staging"), QString()});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines, QStringList{QStringLiteral("请先设置打包文件夹")});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::failedRunsReportInPlaceOfTheRecordIsNotUploaded()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    fixture.sample.tools().setMode(QStringLiteral("repogen"), QStringLiteral("exit 3"));
    const QString record = StagingLayout(fixture.sample.stagingFolder()).record;
    QCOMPARE(fixture.run(fixture.packageArguments() << QStringLiteral("--report") << record).exitCode, 1);

    const CommandResult upload = fixture.run({QStringLiteral("upload")});

    QCOMPARE(upload.exitCode, 2);
    QCOMPARE(upload.lines,
             QStringList{QStringLiteral("上传失败：发布记录 %1 记下的打包没有完成（打包未完成，失败的步骤：repogen repository），请重新打包")
                             .arg(record)});
    QVERIFY(!QFileInfo::exists(fixture.shareRepository()));
}

void ReleaseCommandTest::statusLineFitsTheTerminal_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");

    QTest::newRow("a counted stage") << QStringLiteral("复制安装模板") << qint64(42) << qint64(100) << qint64(12400) << 80
                                     << QStringLiteral("复制安装模板  42%  0:12");
    QTest::newRow("never 100% before the end") << QStringLiteral("上传") << qint64(999) << qint64(1000) << qint64(0) << 80
                                               << QStringLiteral("上传  99%  0:00");
    QTest::newRow("a stage of nothing") << QStringLiteral("清空打包文件夹") << qint64(0) << qint64(0) << qint64(0) << 80
                                        << QStringLiteral("清空打包文件夹  100%  0:00");
    QTest::newRow("a tool") << QStringLiteral("windeployqt") << qint64(0) << qint64(-1) << qint64(185000) << 80
                            << QStringLiteral("windeployqt  3:05");
    QTest::newRow("past an hour") << QStringLiteral("repogen repository") << qint64(0) << qint64(-1) << qint64(3723000)
                                  << 80 << QStringLiteral("repogen repository  1:02:03");
    QTest::newRow("terminal width unknown") << QStringLiteral("上传") << qint64(1) << qint64(2) << qint64(0) << 0
                                            << QStringLiteral("上传  50%  0:00");
    // Two columns a character, and the last column kept free.
    QTest::newRow("narrow terminal") << QStringLiteral("复制翻译、相机数据和插件") << qint64(0) << qint64(10) << qint64(0)
                                     << 20 << QStringLiteral("复制翻...  0%  0:00");
    QTest::newRow("no room at all") << QStringLiteral("上传") << qint64(0) << qint64(10) << qint64(0) << 8 << QString();
}

void ReleaseCommandTest::statusLineFitsTheTerminal()
{
    QFETCH(QString, stage);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, columns);
    QFETCH(QString, text);

    QCOMPARE(TerminalProgress::statusText({stage, done, total}, elapsedMs, columns), text);
}

void ReleaseCommandTest::progressShowsOnATerminalAndLeavesStandardOutputAsItWas()
{
#ifndef Q_OS_UNIX
    QSKIP("the pseudo-terminal comes from the script program of util-linux");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux or bsdutils) is not installed");
    CommandFixture fixture;
    // A tool that keeps the run busy for a while, as the real ones do for minutes.
    fixture.sample.tools().setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("sleep 2500"));
    const QStringList arguments = fixture.packageArguments();

    const CommandResult piped = fixture.run(arguments);
    const TerminalResult onTerminal = fixture.runOnTerminal(arguments);

    QCOMPARE(piped.exitCode, 0);
    QVERIFY(piped.errors.isEmpty());
    QCOMPARE(onTerminal.exitCode, 0);
    QCOMPARE(onTerminal.output, piped.output);

    const QString terminal = QString::fromUtf8(onTerminal.terminal);
    // One line, drawn over and over: stages with their percentage, tools with
    // the time alone, and the clock going on while a tool says nothing.
    QVERIFY2(terminal.contains(QRegularExpression(QStringLiteral("\r复制安装模板  [0-9]+%  0:[0-9][0-9]\x1b"))),
             qPrintable(terminal));
    QVERIFY2(terminal.contains(QStringLiteral("\r复制安装模板  100%  ")), qPrintable(terminal));
    QVERIFY2(terminal.contains(QStringLiteral("\rbinarycreator offline_install  0:")), qPrintable(terminal));
    QSet<QString> toolTimes;
    auto times = QRegularExpression(QStringLiteral("\rwindeployqt  ([0-9]+:[0-9][0-9])\x1b")).globalMatch(terminal);
    while (times.hasNext())
        toolTimes.insert(times.next().captured(1));
    QVERIFY2(toolTimes.size() >= 2, qPrintable(terminal));
    QVERIFY2(!terminal.contains(QLatin1Char('\n')), qPrintable(terminal));
    // Nothing of it is left on the screen.
    QCOMPARE(screenAfter(onTerminal.terminal), QStringList{QString()});
#endif
}

void ReleaseCommandTest::noProgressWithoutATerminalOrWhenTurnedOff()
{
    CommandFixture fixture;
    QVERIFY(QDir().mkpath(fixture.releaseHost() + QStringLiteral("/download")));
    const QStringList arguments = fixture.packageArguments() << QStringLiteral("--upload");

    const CommandResult piped = fixture.run(arguments);
    QCOMPARE(piped.exitCode, 0);
    QVERIFY(piped.errors.isEmpty());
    // A share as before the first upload, which would otherwise find every
    // file there already.
    QVERIFY(QDir(fixture.shareRepository()).removeRecursively());
    const CommandResult turnedOff = fixture.run(QStringList(arguments) << QStringLiteral("--no-progress"));
    QCOMPARE(turnedOff.exitCode, 0);
    QVERIFY(turnedOff.errors.isEmpty());
    QCOMPARE(turnedOff.output, piped.output);
    const CommandResult uploadOnly = fixture.run({QStringLiteral("upload"), QStringLiteral("--no-progress")});
    QCOMPARE(uploadOnly.exitCode, 0);
    QCOMPARE(uploadOnly.lines.last(), QStringLiteral("上传完成"));

#ifdef Q_OS_UNIX
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux or bsdutils) is not installed");
    QVERIFY(QDir(fixture.shareRepository()).removeRecursively());
    const TerminalResult onTerminal = fixture.runOnTerminal(QStringList(arguments) << QStringLiteral("--no-progress"));
    QCOMPARE(onTerminal.exitCode, 0);
    QCOMPARE(onTerminal.output, piped.output);
    QCOMPARE(onTerminal.terminal, QByteArray());
#endif
}

QTEST_MAIN(ReleaseCommandTest)
#include "tst_releasecommand.moc"
