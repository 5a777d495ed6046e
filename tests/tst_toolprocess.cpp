#include "tools/Cancellation.h"
#include "tools/LogConsole.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTimer>

Q_DECLARE_METATYPE(ToolOutcome::End)

namespace {

// The tool process on a console, as the window has them.
class ToolBench
{
public:
    explicit ToolBench(QTextCodec *codec = QTextCodec::codecForLocale())
        : m_console(new LogConsole(&m_browser))
        , m_process(*m_console, nullptr, codec)
        , m_runner(m_process, *m_console, &cancellation)
    {
    }

    ToolOutcome run(const ToolInvocation &invocation, const QString &completionLine = QStringLiteral("done"))
    {
        return m_runner.run(invocation, [completionLine](const ToolOutcome &) { return completionLine; });
    }

    QStringList lines() const { return m_console->text().split(QLatin1Char('\n')); }
    QProcess &process() { return m_process; }

    Cancellation cancellation;

private:
    QTextBrowser m_browser;
    LogConsole *const m_console;
    ToolProcess m_process;
    ToolRunner m_runner;
};

// A stand-in tool: a shell script in the test's folder.
QString writeTool(const QTemporaryDir &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

ToolInvocation invocationOf(const QString &program, int timeLimitMs = 10000)
{
    ToolInvocation invocation;
    invocation.program = program;
    invocation.timeLimitMs = timeLimitMs;
    return invocation;
}

} // namespace

class ToolProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void toolRunsReachTheConsoleInOrder_data();
    void toolRunsReachTheConsoleInOrder();
    void charactersSplitBetweenReadsArriveWhole_data();
    void charactersSplitBetweenReadsArriveWhole();
    void characterLeftIncompleteDoesNotRunIntoTheNextTool();
    void programThatCannotStartGivesOnlyTheCallersLine_data();
    void programThatCannotStartGivesOnlyTheCallersLine();
    void runWithoutWorkingFolderStartsInThePreviousOne();
    void eventsKeepFlowingWhileASilentToolRuns();
    void runStartedInsideAnotherRunLeavesTheOuterToolAlone();
    void cancellationStopsTheToolAndEveryLaterStart();
};

void ToolProcessTest::toolRunsReachTheConsoleInOrder_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<QStringList>("consoleLines");
    QTest::addColumn<ToolOutcome::End>("end");
    QTest::addColumn<int>("exitCode");

    using End = ToolOutcome::End;
    QTest::newRow("standard output") << QByteArray("echo deployed") << 10000
                                     << QStringList{"deployed", "done"} << End::Exited << 0;
    QTest::newRow("standard error only") << QByteArray("echo 'no such file' >&2") << 10000
                                         << QStringList{"no such file", "done"} << End::Exited << 0;
    QTest::newRow("several lines in one piece")
        << QByteArray("printf 'one\\ntwo\\nthree\\n'") << 10000
        << QStringList{"one", "two", "three", "done"} << End::Exited << 0;
    QTest::newRow("piece without final line break")
        << QByteArray("printf 'no newline'") << 10000 << QStringList{"no newline", "done"} << End::Exited << 0;
    QTest::newRow("blank last line is kept")
        << QByteArray("printf 'text\\n\\n'") << 10000 << QStringList{"text", "", "done"} << End::Exited << 0;
    QTest::newRow("line split across two pieces")
        << QByteArray("printf 'hal'; sleep 0.3; printf 'f\\n'") << 10000
        << QStringList{"hal", "f", "done"} << End::Exited << 0;
    QTest::newRow("non-zero exit adds no line")
        << QByteArray("echo 'ERROR: 1 file failed'; exit 8") << 10000
        << QStringList{"ERROR: 1 file failed", "done"} << End::Exited << 8;
    QTest::newRow("crash is reported inside the wait")
        << QByteArray("echo starting; kill -SEGV $$") << 10000
        << QStringList{"starting", "process exit crash", "done"} << End::Crashed << 0;
    QTest::newRow("tool past its limit is killed after the caller's line")
        << QByteArray("echo starting; exec sleep 30") << 1000
        << QStringList{"starting", "done", "process exit crash"} << End::TimedOut << -1;
}

void ToolProcessTest::toolRunsReachTheConsoleInOrder()
{
    QFETCH(QByteArray, script);
    QFETCH(int, timeLimitMs);
    QFETCH(QStringList, consoleLines);
    QFETCH(ToolOutcome::End, end);
    QFETCH(int, exitCode);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ToolBench bench;

    const ToolOutcome outcome = bench.run(invocationOf(writeTool(folder, "tool.sh", script), timeLimitMs));

    QCOMPARE(bench.lines(), consoleLines);
    QCOMPARE(outcome.end, end);
    if (end == ToolOutcome::End::Exited)
        QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(bench.process().state(), QProcess::NotRunning);
}

void ToolProcessTest::charactersSplitBetweenReadsArriveWhole_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("consoleLines");

    // The pause after the first half makes it a read of its own.
    QTest::newRow("GBK character split")
        << QByteArray("GBK") << QByteArray(R"(printf '\326'; sleep 0.3; printf '\320\316\304\n')")
        << QStringList{"中文", "done"};
    QTest::newRow("GBK character split before a line break")
        << QByteArray("GBK") << QByteArray(R"(printf 'ok\n\326'; sleep 0.3; printf '\320\n\316\304\n')")
        << QStringList{"ok", "中", "文", "done"};
    QTest::newRow("UTF-8 character split")
        << QByteArray("UTF-8") << QByteArray(R"(printf '\344\270'; sleep 0.3; printf '\255\346\226\207\n')")
        << QStringList{"中文", "done"};
    QTest::newRow("GBK text is not read as UTF-8")
        << QByteArray("GBK") << QByteArray(R"(printf '\264\362\260\374\n')") << QStringList{"打包", "done"};
}

void ToolProcessTest::charactersSplitBetweenReadsArriveWhole()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, consoleLines);

    QTextCodec *const codePage = QTextCodec::codecForName(codec);
    QVERIFY(codePage);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString tool = writeTool(folder, "tool.sh", script);
    ToolBench bench(codePage);

    bench.run(invocationOf(tool));

    QCOMPARE(bench.lines(), consoleLines);
}

void ToolProcessTest::characterLeftIncompleteDoesNotRunIntoTheNextTool()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A GBK lead byte takes "o" as its second half when left waiting.
    const QString cutOff = writeTool(folder, "cut-off.sh", R"(printf 'cut\n\326')");
    const QString next = writeTool(folder, "next.sh", "echo ok");
    ToolBench bench(QTextCodec::codecForName("GBK"));

    bench.run(invocationOf(cutOff), QStringLiteral("first"));
    bench.run(invocationOf(next), QStringLiteral("second"));

    QCOMPARE(bench.lines(), (QStringList{"cut", "first", "ok", "second"}));
}

void ToolProcessTest::programThatCannotStartGivesOnlyTheCallersLine_data()
{
    QTest::addColumn<bool>("fileExists");

    QTest::newRow("missing program") << false;
    QTest::newRow("file that is not executable") << true;
}

void ToolProcessTest::programThatCannotStartGivesOnlyTheCallersLine()
{
    QFETCH(bool, fileExists);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("windeployqt.exe");
    if (fileExists) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho should not run\n");
    }
    ToolBench bench;

    const ToolOutcome outcome = bench.run(invocationOf(program), QStringLiteral("windeployqt success."));

    QCOMPARE(outcome.end, ToolOutcome::End::NotStarted);
    QCOMPARE(bench.lines(), QStringList{"windeployqt success."});
}

void ToolProcessTest::runWithoutWorkingFolderStartsInThePreviousOne()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString staging = folder.filePath("staging 打包");
    QVERIFY(QDir().mkpath(staging));
    const QString tool = writeTool(folder, "where.sh", "pwd");
    ToolBench bench;

    ToolInvocation first = invocationOf(tool);
    first.workingFolder = staging;
    bench.run(first, QStringLiteral("first"));
    bench.run(invocationOf(tool), QStringLiteral("second"));

    const QString expected = QFileInfo(staging).canonicalFilePath();
    QCOMPARE(bench.lines(), (QStringList{expected, "first", expected, "second"}));
}

void ToolProcessTest::eventsKeepFlowingWhileASilentToolRuns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ToolBench bench;
    QProcess::ProcessState stateWhenTimerFired = QProcess::NotRunning;
    bool timerFired = false;
    QTimer::singleShot(50, [&] {
        timerFired = true;
        stateWhenTimerFired = bench.process().state();
    });

    const ToolOutcome outcome = bench.run(invocationOf(writeTool(folder, "silent.sh", "sleep 1")));

    QVERIFY(timerFired);
    QCOMPARE(stateWhenTimerFired, QProcess::Running);
    QCOMPARE(outcome.end, ToolOutcome::End::Exited);
    QCOMPARE(bench.lines(), QStringList{"done"});
}

void ToolProcessTest::runStartedInsideAnotherRunLeavesTheOuterToolAlone()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString outer = writeTool(folder, "outer.sh", "sleep 1; echo outer finished");
    const QString inner = writeTool(folder, "inner.sh", "echo inner ran");
    ToolBench bench;
    ToolOutcome innerOutcome;
    innerOutcome.end = ToolOutcome::End::Exited;
    QTimer::singleShot(50, [&] { innerOutcome = bench.run(invocationOf(inner), QStringLiteral("inner")); });

    const ToolOutcome outerOutcome = bench.run(invocationOf(outer), QStringLiteral("outer"));

    QCOMPARE(innerOutcome.end, ToolOutcome::End::NotStarted);
    QCOMPARE(outerOutcome.end, ToolOutcome::End::Exited);
    QCOMPARE(bench.lines(), (QStringList{"inner", "outer finished", "outer"}));
}

void ToolProcessTest::cancellationStopsTheToolAndEveryLaterStart()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString slow = writeTool(folder, "slow.sh", "echo started; sleep 30; echo finished");
    const QString marker = folder.filePath("later-ran");
    const QString later = writeTool(folder, "later.sh", "touch '" + marker.toUtf8() + "'");
    ToolBench bench;
    // Stopped once it has shown it runs; its output is in the console by then.
    QObject::connect(&bench.process(), &QProcess::readyReadStandardOutput, &bench.cancellation,
                     &Cancellation::request);

    const ToolOutcome stopped = bench.run(invocationOf(slow, 60000), QStringLiteral("slow"));
    const ToolOutcome notStarted = bench.run(invocationOf(later), QStringLiteral("later"));

    QCOMPARE(stopped.end, ToolOutcome::End::Cancelled);
    QCOMPARE(stopped.failureReason(), QStringLiteral("cancelled"));
    QCOMPARE(bench.process().state(), QProcess::NotRunning);
    QCOMPARE(notStarted.end, ToolOutcome::End::Cancelled);
    QVERIFY(!QFileInfo::exists(marker));
    // A stop the operator asked for is neither a crash nor a time-out.
    QCOMPARE(bench.lines(), (QStringList{"started", "slow", "later"}));
}

QTEST_MAIN(ToolProcessTest)
#include "tst_toolprocess.moc"
