#include "support/ConsoleEvents.h"
#include "support/ScriptedTool.h"
#include "support/Wine.h"
#include "tools/Cancellation.h"
#include "tools/LogConsole.h"
#include "support/CollectingLog.h"
#include "tools/ToolGroup.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBrowser>
#include <QTextCodec>

#include <optional>
#include <QTimer>

// Lets the enum be a column of a test table and be read back with QFETCH.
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

    // Starts the tool and returns its outcome once it has ended.
    ToolOutcome run(const ToolInvocation &invocation, const QString &completionLine = QStringLiteral("done"))
    {
        // Empty until the finished signal comes, which keeps a run still going apart from one that
        // ended with a default outcome.
        std::optional<ToolOutcome> outcome;
        // Connected before the start, so that an end reported from within start() is not missed.
        const auto connection = QObject::connect(&m_runner, &ToolRunner::finished,
                                                 [&outcome](const ToolOutcome &ended) { outcome = ended; });
        // A refused start gives a default outcome without waiting. The connection has to go first,
        // because the lambda writes to a local variable of this call.
        if (!m_runner.start(invocation, [completionLine](const ToolOutcome &) { return completionLine; })) {
            QObject::disconnect(connection);
            return ToolOutcome{};
        }
        // Keeps a finish that never comes from hanging the test; the caller then gets a default
        // outcome. qWait turns the event loop, so timers and process signals are handled
        // meanwhile, and a test can even call run() again from inside this loop.
        QDeadlineTimer deadline(60000);
        while (!outcome && !deadline.hasExpired())
            QTest::qWait(5);
        // The runner lives on after this call and the next run connects anew. A connection left
        // behind would write to an outcome that no longer exists.
        QObject::disconnect(connection);
        return outcome.value_or(ToolOutcome{});
    }

    ToolRunner &runner() { return m_runner; }

    // Empty parts are kept, so a blank line in the console shows up as an empty entry and can be
    // compared.
    QStringList lines() const { return m_console->text().split(QLatin1Char('\n')); }
    QProcess &process() { return m_process; }

    // Public so that tests can request the stop. It stands before the runner, which is given its
    // address, and so is built earlier and destroyed later.
    Cancellation cancellation;

private:
    // The order of these members matters: the console is built on the browser, the process on the
    // console, and the runner on both. Destruction goes the other way round, so the runner is gone
    // before the process and the browser it works with.
    QTextBrowser m_browser;
    LogConsole *const m_console;
    ToolProcess m_process;
    ToolRunner m_runner;
};

// A stand-in tool in the test's folder that follows the script.
QString writeTool(const QTemporaryDir &folder, const QString &name, const QByteArray &script)
{
    return installScriptedTool(folder.path(), name, script);
}

// The default limit is well above the sleeps of the scripts that use it, the longest being 2000,
// so a time-out is only expected where a test passes its own limit. The working folder stays
// unset, which runWithoutWorkingFolderStartsInThePreviousOne depends on.
ToolInvocation invocationOf(const QString &program, int timeLimitMs = 10000)
{
    ToolInvocation invocation;
    invocation.program = program;
    invocation.timeLimitMs = timeLimitMs;
    return invocation;
}

// Tools run at once on a group, their lines collected.
class GroupBench
{
public:
    GroupBench()
        : m_group(log, &cancellation)
    {
    }

    // Starts the tools, each with its name as completion line, and returns
    // their outcomes once the last has ended.
    QVector<ToolOutcome> run(const QVector<ToolInvocation> &invocations, const QStringList &names)
    {
        QVector<ToolCall> calls;
        for (int i = 0; i < invocations.size(); ++i) {
            // Copied into the lambda, which is called after this loop has ended. value() gives an
            // empty name instead of failing when there are fewer names than invocations.
            const QString name = names.value(i);
            calls.append({invocations.at(i), [name](const ToolOutcome &) { return name; }});
        }
        // The optional tells "not finished yet" from a finished group without outcomes; an empty
        // vector alone could mean either.
        std::optional<QVector<ToolOutcome>> outcomes;
        const auto connection = QObject::connect(&m_group, &ToolGroup::finished,
                                                 [&outcomes](const QVector<ToolOutcome> &ended) { outcomes = ended; });
        // A group that refuses the calls gives an empty list at once, which no group that ran at
        // least one tool would return.
        if (!m_group.start(calls)) {
            QObject::disconnect(connection);
            return {};
        }
        // The same wait as for a single tool: the event loop keeps turning, and after a minute the
        // caller gets an empty list.
        QDeadlineTimer deadline(60000);
        while (!outcomes && !deadline.hasExpired())
            QTest::qWait(5);
        QObject::disconnect(connection);
        return outcomes.value_or(QVector<ToolOutcome>{});
    }

    ToolGroup &group() { return m_group; }

    // Both are declared ahead of the group, so they exist when it is built on them and are still
    // there when it is destroyed.
    CollectingLog log;
    Cancellation cancellation;

private:
    ToolGroup m_group;
};

// Reduces the outcomes to how each ended, in the same order, so that a whole group can be compared
// at once without its exit codes.
QVector<ToolOutcome::End> endsOf(const QVector<ToolOutcome> &outcomes)
{
    QVector<ToolOutcome::End> ends;
    for (const ToolOutcome &outcome : outcomes)
        ends.append(outcome.end);
    return ends;
}

#ifndef Q_OS_WIN
// Whether no process of that id runs any more (a zombie has ended).
bool processIsGone(qint64 processId)
{
    // The system removes this entry once an ended process has been collected by its parent, so a
    // file that cannot be opened counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The program's name stands in parentheses and may hold blanks or a ")" of its own, so only
    // the last ")" marks its end. In "41 (a) b) Z 1" the state letter is two places after it, past
    // the blank.
    const int afterName = fields.lastIndexOf(')');
    return afterName >= 0 && fields.mid(afterName + 2, 1) == "Z";
}

// The process id a tool wrote for the helper it started; 0 when none.
qint64 helperWrittenTo(const QString &pidFile)
{
    QFile pid(pidFile);
    // An empty file gives 0 as well, since toLongLong returns 0 for text that is no number;
    // callers treat 0 as no helper.
    return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
}

// A tool that starts a helper of its own, writes the helper's process id to
// pidFile, says "started" and waits for it, the way an installer tool runs
// its compressor.
ToolInvocation toolWithAHelper(const QString &pidFile, int timeLimitMs)
{
    ToolInvocation tool;
    tool.program = QStringLiteral("/bin/sh");
    // The order in the script counts: the helper's id, "$!", is in the file before "started" is
    // printed, so a test that stops the tool on its first output finds the file filled. The final
    // wait keeps the tool alive as long as its helper.
    tool.arguments = QStringList{QStringLiteral("-c"),
                                 QStringLiteral("sleep 60 & echo $! > '%1'; echo started; wait").arg(pidFile)};
    tool.timeLimitMs = timeLimitMs;
    return tool;
}

// Whether the helper whose id the tool wrote to pidFile was started and has
// ended since; killed, it is either gone or a zombie waiting for its new
// parent.
bool helperEnded(const QString &pidFile)
{
    const qint64 helper = helperWrittenTo(pidFile);
    // A helper that was never started must fail the check, or a tool stopped too early would look
    // like one that cleaned up.
    if (helper <= 0)
        return false;
    // The end may take a moment to show, hence the wait. Five seconds is far less than the
    // helper's own sleep of 60, so one that was left running cannot pass by simply finishing.
    return QTest::qWaitFor([helper] { return processIsGone(helper); }, 5000);
}
#endif

} // namespace

class ToolProcessTest : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // for each row.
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
    void stoppedToolTakesWhatItStartedAlong_data();
    void stoppedToolTakesWhatItStartedAlong();
    void helperStartedAtOnceEndsWithItsTool_data();
    void helperStartedAtOnceEndsWithItsTool();
    void killedRunnerTakesItsToolAndTheToolsHelperAlong();
    void consoleCtrlCAndCtrlBreakReachOnlyTheRunner();
    void groupRunsItsToolsAtOnce();
    void groupsFirstFailureEndsTheOthers();
    void groupStoppedEndsEveryToolWithWhatItStarted();
    void groupStartsNothingAfterTheStopOrWhileRunning();
};

void ToolProcessTest::toolRunsReachTheConsoleInOrder_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<QStringList>("consoleLines");
    QTest::addColumn<ToolOutcome::End>("end");
    QTest::addColumn<int>("exitCode");

    using End = ToolOutcome::End;
    // In these scripts "\\n" reaches the tool as a backslash and an n, which it prints as a line
    // break, while a plain "\n" separates one command of the script from the next.
    QTest::newRow("standard output") << QByteArray("out deployed\\n") << 10000
                                     << QStringList{"deployed", "done"} << End::Exited << 0;
    QTest::newRow("standard error only") << QByteArray("err no such file\\n") << 10000
                                         << QStringList{"no such file", "done"} << End::Exited << 0;
    QTest::newRow("several lines in one piece")
        << QByteArray("out one\\ntwo\\nthree\\n") << 10000
        << QStringList{"one", "two", "three", "done"} << End::Exited << 0;
    QTest::newRow("piece without final line break")
        << QByteArray("out no newline") << 10000 << QStringList{"no newline", "done"} << End::Exited << 0;
    QTest::newRow("blank last line is kept")
        << QByteArray("out text\\n\\n") << 10000 << QStringList{"text", "", "done"} << End::Exited << 0;
    // The sleeps make three separate pieces. "hal" is held, "f\nnext" completes "half" and leaves
    // "next" waiting, and the lone line break then releases "next".
    QTest::newRow("line split across two pieces is held until its end")
        << QByteArray("out hal\nsleep 300\nout f\\nnext\nsleep 300\nout \\n") << 10000
        << QStringList{"half", "next", "done"} << End::Exited << 0;
    QTest::newRow("unfinished last line comes before the crash line")
        << QByteArray("out last words\ncrash") << 10000
        << QStringList{"last words", "process exit crash", "done"} << End::Crashed << 0;
    QTest::newRow("non-zero exit adds no line")
        << QByteArray("out ERROR: 1 file failed\\n\nexit 8") << 10000
        << QStringList{"ERROR: 1 file failed", "done"} << End::Exited << 8;
    QTest::newRow("crash is reported inside the wait")
        << QByteArray("out starting\\n\ncrash") << 10000
        << QStringList{"starting", "process exit crash", "done"} << End::Crashed << 0;
    // The tool would sleep for 30000, so the limit of 1000 strikes first. Unlike in the crash
    // rows, the caller's line comes before the crash line, because the run is closed before the
    // kill shows up as a crash.
    QTest::newRow("tool past its limit is killed after the caller's line")
        << QByteArray("out starting\\n\nsleep 30000") << 1000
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

    const ToolOutcome outcome = bench.run(invocationOf(writeTool(folder, "tool", script), timeLimitMs));

    QCOMPARE(bench.lines(), consoleLines);
    QCOMPARE(outcome.end, end);
    // The exit code only counts for a tool that ended by itself; the 0 and -1 in the crash and
    // time-out rows are placeholders that are not compared.
    if (end == ToolOutcome::End::Exited)
        QCOMPARE(outcome.exitCode, exitCode);
    // Holds for the killed tool too: by the time run() is back, its process has ended and has not
    // merely been told to.
    QCOMPARE(bench.process().state(), QProcess::NotRunning);
}

void ToolProcessTest::charactersSplitBetweenReadsArriveWhole_data()
{
    // The raw strings hand the octal escapes to the tool as text, and the tool turns them into
    // bytes. The ordinary strings between them hold real line breaks, which separate the commands
    // of the script.
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("consoleLines");

    // The pause after the first half makes it a read of its own.
    QTest::newRow("GBK character split")
        << QByteArray("GBK") << QByteArray(R"(out \326)" "\nsleep 300\n" R"(out \320\316\304\n)")
        << QStringList{"中文", "done"};
    // The first read holds a complete line and half a character. "ok" must come through while \326
    // waits for \320, and together they give the one character of the next line.
    QTest::newRow("GBK character split before a line break")
        << QByteArray("GBK") << QByteArray(R"(out ok\n\326)" "\nsleep 300\n" R"(out \320\n\316\304\n)")
        << QStringList{"ok", "中", "文", "done"};
    QTest::newRow("UTF-8 character split")
        << QByteArray("UTF-8") << QByteArray(R"(out \344\270)" "\nsleep 300\n" R"(out \255\346\226\207\n)")
        << QStringList{"中文", "done"};
    QTest::newRow("GBK text is not read as UTF-8")
        << QByteArray("GBK") << QByteArray(R"(out \264\362\260\374\n)") << QStringList{"打包", "done"};
}

void ToolProcessTest::charactersSplitBetweenReadsArriveWhole()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, consoleLines);

    QTextCodec *const codePage = QTextCodec::codecForName(codec);
    // codecForName returns null for a codec this Qt does not have, so that is caught before a
    // bench is built with it.
    QVERIFY(codePage);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString tool = writeTool(folder, "tool", script);
    ToolBench bench(codePage);

    bench.run(invocationOf(tool));

    QCOMPARE(bench.lines(), consoleLines);
}

void ToolProcessTest::characterLeftIncompleteDoesNotRunIntoTheNextTool()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A GBK lead byte takes "o" as its second half when left waiting.
    const QString cutOff = writeTool(folder, "cut-off", R"(out cut\n\326)");
    const QString next = writeTool(folder, "next", R"(out ok\n)");
    // Both runs share this bench on purpose: what the decoder keeps from one tool to the next is
    // what is being tested, and a new bench would start with a clean one.
    ToolBench bench(QTextCodec::codecForName("GBK"));

    bench.run(invocationOf(cutOff), QStringLiteral("first"));
    bench.run(invocationOf(next), QStringLiteral("second"));

    // The lone byte shows up nowhere. Had it been carried over, it would have swallowed the "o"
    // and the third line would not read "ok".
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
    if (fileExists && runsUnderWine())
        QSKIP("under wine a file that is no program hangs when started instead of failing");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath("windeployqt.exe");
    // The file is written but never made executable, and leaving the block closes it before the
    // start. If it ran all the same, its echo would add a line that the comparison of the console
    // catches.
    if (fileExists) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho should not run\n");
    }
    ToolBench bench;

    const ToolOutcome outcome = bench.run(invocationOf(program), QStringLiteral("windeployqt success."));

    QCOMPARE(outcome.end, ToolOutcome::End::NotStarted);
    // The caller's line appears even though nothing ran, and with its wording unchanged, because
    // it comes from the caller's function and not from the outcome. No error line is added.
    QCOMPARE(bench.lines(), QStringList{"windeployqt success."});
}

void ToolProcessTest::runWithoutWorkingFolderStartsInThePreviousOne()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The blank and the Chinese characters in the name also test how a working folder is handed to
    // the process.
    const QString staging = folder.filePath("staging 打包");
    QVERIFY(QDir().mkpath(staging));
    const QString tool = writeTool(folder, "where", "pwd");
    ToolBench bench;

    // Only the first call names a folder. The second has to print the same path, which shows that
    // the process keeps its last working folder when a call leaves it out.
    ToolInvocation first = invocationOf(tool);
    first.workingFolder = staging;
    bench.run(first, QStringLiteral("first"));
    bench.run(invocationOf(tool), QStringLiteral("second"));

    // Tools print in the system's 8-bit encoding, and a name it cannot
    // hold reaches the console as it would from a real tool.
    const QString expected = QString::fromLocal8Bit(QFileInfo(staging).canonicalFilePath().toLocal8Bit());
    QCOMPARE(bench.lines(), (QStringList{expected, "first", expected, "second"}));
}

void ToolProcessTest::eventsKeepFlowingWhileASilentToolRuns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ToolBench bench;
    // Starts as the opposite of what is expected, so the comparison cannot pass unless the timer's
    // lambda has really run.
    QProcess::ProcessState stateWhenTimerFired = QProcess::NotRunning;
    bool timerFired = false;
    // Armed before the run but only able to fire while run() turns the event loop. At 50 ms it
    // falls well inside the tool's sleep of 1000.
    QTimer::singleShot(50, [&] {
        timerFired = true;
        stateWhenTimerFired = bench.process().state();
    });

    const ToolOutcome outcome = bench.run(invocationOf(writeTool(folder, "silent", "sleep 1000")));

    QVERIFY(timerFired);
    QCOMPARE(stateWhenTimerFired, QProcess::Running);
    QCOMPARE(outcome.end, ToolOutcome::End::Exited);
    QCOMPARE(bench.lines(), QStringList{"done"});
}

void ToolProcessTest::runStartedInsideAnotherRunLeavesTheOuterToolAlone()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString outer = writeTool(folder, "outer", "sleep 1000\nout outer finished\\n");
    const QString inner = writeTool(folder, "inner", "out inner ran\\n");
    ToolBench bench;
    ToolOutcome innerOutcome;
    // Set to something other than the expected NotStarted, so that the comparison proves the inner
    // run returned.
    innerOutcome.end = ToolOutcome::End::Exited;
    // Fires inside the outer run's wait, so this run() is nested in the other one and asks the
    // same runner for a second start.
    QTimer::singleShot(50, [&] { innerOutcome = bench.run(invocationOf(inner), QStringLiteral("inner")); });

    const ToolOutcome outerOutcome = bench.run(invocationOf(outer), QStringLiteral("outer"));

    QCOMPARE(innerOutcome.end, ToolOutcome::End::NotStarted);
    QCOMPARE(outerOutcome.end, ToolOutcome::End::Exited);
    // "inner" comes first because the refused call still gets its completion line, and gets it at
    // once. "inner ran" is missing since that tool never started, and the outer tool prints its
    // lines after its sleep as if nothing had happened.
    QCOMPARE(bench.lines(), (QStringList{"inner", "outer finished", "outer"}));
}

void ToolProcessTest::cancellationStopsTheToolAndEveryLaterStart()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString slow = writeTool(folder, "slow", R"(out started\n)" "\nsleep 30000\n" R"(out finished\n)");
    const QString marker = folder.filePath("later-ran");
    // The script does nothing but create the marker file, so the file's absence proves that the
    // program never ran.
    const QString later = writeTool(folder, "later", "touch " + marker.toUtf8());
    ToolBench bench;
    // Stopped once it has shown it runs; its output is in the console by then.
    QObject::connect(&bench.process(), &QProcess::readyReadStandardOutput, &bench.cancellation,
                     &Cancellation::request);

    // The limit of 60000 lies above the script's sleep of 30000, so a time-out cannot be what ends
    // the tool.
    const ToolOutcome stopped = bench.run(invocationOf(slow, 60000), QStringLiteral("slow"));
    // The request is not taken back between the two runs. This start meets the same stop, yet it
    // still yields an outcome and the caller's line.
    const ToolOutcome notStarted = bench.run(invocationOf(later), QStringLiteral("later"));

    QCOMPARE(stopped.end, ToolOutcome::End::Cancelled);
    QCOMPARE(stopped.failureReason(), QStringLiteral("cancelled"));
    QCOMPARE(bench.process().state(), QProcess::NotRunning);
    QCOMPARE(notStarted.end, ToolOutcome::End::Cancelled);
    QVERIFY(!QFileInfo::exists(marker));
    // A stop the operator asked for is neither a crash nor a time-out.
    QCOMPARE(bench.lines(), (QStringList{"started", "slow", "later"}));
}

void ToolProcessTest::stoppedToolTakesWhatItStartedAlong_data()
{
    QTest::addColumn<bool>("byTheOperator");
    QTest::newRow("stopped by the operator") << true;
    QTest::newRow("past its time limit") << false;
}

void ToolProcessTest::stoppedToolTakesWhatItStartedAlong()
{
#ifdef Q_OS_WIN
    QSKIP("needs a POSIX shell to start a helper; the Windows build ends tools through a job object");
#else
    QFETCH(bool, byTheOperator);
    QTemporaryDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("helper.pid"));
    // The helper would keep the tool waiting for 60 seconds, so the 1500 ms limit is sure to
    // strike in the time-out row, after the shell has had time to write the helper's id. In the
    // other row the stop comes with the first output.
    const ToolInvocation tool = toolWithAHelper(pidFile, byTheOperator ? 60000 : 1500);
    ToolBench bench;
    if (byTheOperator) {
        QObject::connect(&bench.process(), &QProcess::readyReadStandardOutput, &bench.cancellation,
                         &Cancellation::request);
    }

    const ToolOutcome outcome = bench.run(tool);

    QCOMPARE(outcome.end, byTheOperator ? ToolOutcome::End::Cancelled : ToolOutcome::End::TimedOut);
    QVERIFY(helperEnded(pidFile));
#endif
}

void ToolProcessTest::helperStartedAtOnceEndsWithItsTool_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("windowsOnly");

    QTest::newRow("stopped by the operator") << "stop" << false;
    QTest::newRow("past its time limit") << "limit" << false;
    // What a tool leaves running after a normal end goes as well: only a job
    // object can tell which processes those are.
    QTest::newRow("ended by itself") << "exit" << true;
}

void ToolProcessTest::helperStartedAtOnceEndsWithItsTool()
{
    QFETCH(QString, end);
    QFETCH(bool, windowsOnly);
#ifdef Q_OS_WIN
    Q_UNUSED(windowsOnly)
#else
    if (windowsOnly)
        QSKIP("a helper outliving its tool's normal end is the tool's business here");
#endif
    QTemporaryDir folder;
    // The helper reports through files: this one as soon as it runs, the next only if it is still
    // alive after its sleep of 3000.
    const QString started = folder.filePath("helper-started");
    const QString survived = folder.filePath("helper-survived");
    // The helper is started before the tool does anything else: the instant
    // in which a tool not yet in its job could start one beyond its reach.
    QVERIFY(!writeTool(folder, "helper", "touch " + started.toUtf8() + "\nsleep 3000\ntouch " + survived.toUtf8())
                 .isEmpty());
    // For "exit" the tool ends with 0 as soon as its helper is up. Otherwise it prints a line,
    // which is the signal for the operator's stop, and then sleeps longer than the test needs.
    const QByteArray rest = end == "exit" ? QByteArray("exit 0") : QByteArray(R"(out started\n)" "\nsleep 30000");
    // The await holds the tool until the helper's first file exists, so the tool cannot end before
    // there is a helper to take along.
    const QString tool = writeTool(folder, "tool", "start helper\nawait " + started.toUtf8() + "\n" + rest);
    ToolBench bench;
    if (end == "stop")
        QObject::connect(&bench.process(), &QProcess::readyReadStandardOutput, &bench.cancellation,
                         &Cancellation::request);

    // At 2500 the limit strikes while the helper is still in its sleep of 3000, so the second file
    // cannot have been written before the tool is ended.
    const ToolOutcome outcome = bench.run(invocationOf(tool, end == "limit" ? 2500 : 60000));

    const ToolOutcome::End expected = end == "stop"    ? ToolOutcome::End::Cancelled
                                      : end == "limit" ? ToolOutcome::End::TimedOut
                                                       : ToolOutcome::End::Exited;
    QCOMPARE(outcome.end, expected);
    QVERIFY(QFileInfo::exists(started));
    // Longer than the helper's sleep of 3000. A helper left running would have written its second
    // file by the end of this wait, so its absence means the helper is gone.
    QTest::qWait(4000);
    QVERIFY2(!QFileInfo::exists(survived), "the helper ran on after its tool");
}

void ToolProcessTest::killedRunnerTakesItsToolAndTheToolsHelperAlong()
{
#ifndef Q_OS_WIN
    QSKIP("what a killed runner leaves is ended through the job object, which Windows has");
#else
    QTemporaryDir folder;
    const QString helperStarted = folder.filePath("helper-started");
    const QString helperSurvived = folder.filePath("helper-survived");
    const QString toolSurvived = folder.filePath("tool-survived");
    QVERIFY(!writeTool(folder, "helper",
                       "touch " + helperStarted.toUtf8() + "\nsleep 3000\ntouch " + helperSurvived.toUtf8())
                 .isEmpty());
    // Tool and helper each leave a file if they get past their sleep, so the test can tell which
    // of the two was left running.
    const QString tool = writeTool(folder, "tool",
                                   "start helper\nawait " + helperStarted.toUtf8() + "\nsleep 3000\ntouch "
                                       + toolSurvived.toUtf8());
    // The runner has to be killed in this test, so it lives in a program of its own, which is
    // expected next to the test's executable and gets the tool's path as its argument.
    QProcess host;
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" TOOL_HOST_NAME), {tool});
    QVERIFY(host.waitForStarted());
    // Killing the host any earlier could find no helper at all, and the missing files would then
    // prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(helperStarted); }, 20000));

    // As the Task Manager ends a process: no cleanup of its own runs.
    host.kill();
    QVERIFY(host.waitForFinished());

    // Both sleeps are 3000, so after 4500 a survivor of either kind would have left its file.
    QTest::qWait(4500);
    QVERIFY2(!QFileInfo::exists(toolSurvived), "the tool ran on after the runner was killed");
    QVERIFY2(!QFileInfo::exists(helperSurvived), "the tool's helper ran on after the runner was killed");
#endif
}

void ToolProcessTest::consoleCtrlCAndCtrlBreakReachOnlyTheRunner()
{
#ifndef Q_OS_WIN
    QSKIP("a terminal's Ctrl+C goes to the foreground process group, which the tools have left");
#else
    if (!attachToAConsole())
        QSKIP("no console to press Ctrl+C on");
    QTemporaryDir folder;
    // Ended by either event, a tool would read as a crash (0xC000013A)
    // before any stop reached the runner.
    const QString tool = writeTool(folder, "tool", R"(out started\n)" "\nsleep 2000\nexit 0");
    ToolBench bench;
    bool pressed = false;
    // Pressed on the tool's first output, when it is sure to be running and still has its sleep of
    // 2000 ahead to be interrupted in.
    QObject::connect(&bench.process(), &QProcess::readyReadStandardOutput, &bench.process(),
                     [&pressed] { pressed = pressCtrlCAndCtrlBreak(); });

    const ToolOutcome outcome = bench.run(invocationOf(tool));

    // Can only be decided after the run, since the keys are pressed during it. Without them a
    // normal exit would say nothing.
    if (!pressed)
        QSKIP("the console passed no Ctrl+C or Ctrl+Break on here");
    QCOMPARE(outcome.end, ToolOutcome::End::Exited);
    QCOMPARE(outcome.exitCode, 0);
#endif
}

void ToolProcessTest::groupRunsItsToolsAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray first = folder.filePath("first").toUtf8();
    const QByteArray second = folder.filePath("second").toUtf8();
    // Each waits for the other: both end well only when they run at once.
    const QString a = writeTool(folder, "a", "out a at work\\n\ntouch " + first + "\nawait " + second
                                                 + "\nout a done\\n\n");
    // The extra sleep of 200 makes b end after a. Its exit code 4 therefore comes when no other
    // tool is left to stop, and "b ended" is sure to follow "a ended".
    const QString b = writeTool(folder, "b", "out b at work\\n\ntouch " + second + "\nawait " + first
                                                 + "\nsleep 200\nexit 4\n");
    GroupBench bench;

    const QVector<ToolOutcome> outcomes =
        bench.run({invocationOf(a), invocationOf(b)}, {QStringLiteral("a ended"), QStringLiteral("b ended")});

    // In the order of the calls, whatever the order they ended in; a tool
    // that fails after the others have ended stops nothing.
    QCOMPARE(endsOf(outcomes), (QVector<ToolOutcome::End>{ToolOutcome::End::Exited, ToolOutcome::End::Exited}));
    QCOMPARE(outcomes.at(0).exitCode, 0);
    QCOMPARE(outcomes.at(1).exitCode, 4);
    // A piece of output may hold several lines.
    const QStringList lines = bench.log.separateLines();
    // Two lines at work, one done and two completion lines. How the lines of a and b mix is left
    // open, apart from the two orders compared below.
    QCOMPARE(lines.size(), 5);
    for (const char *line : {"a at work", "b at work", "a done", "a ended", "b ended"})
        QVERIFY2(lines.contains(QLatin1String(line)), line);
    QVERIFY(lines.indexOf(QStringLiteral("a ended")) > lines.indexOf(QStringLiteral("a done")));
    QVERIFY(lines.indexOf(QStringLiteral("b ended")) > lines.indexOf(QStringLiteral("a ended")));
    QVERIFY(!bench.group().isRunning());
}

void ToolProcessTest::groupsFirstFailureEndsTheOthers()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Fails after about 100 while the other tool still has nearly all of its 30000 to go, so the
    // failure is sure to come first.
    const QString failing = writeTool(folder, "failing", "out failing at work\\n\nsleep 100\nexit 3\n");
    const QString slow = writeTool(folder, "slow", "out slow at work\\n\nsleep 30000\nout slow done\\n\n");
    GroupBench bench;
    QElapsedTimer elapsed;
    elapsed.start();

    const QVector<ToolOutcome> outcomes = bench.run({invocationOf(slow, 60000), invocationOf(failing, 60000)},
                                                    {QStringLiteral("slow"), QStringLiteral("failing")});

    // Half of the slow tool's sleep: a run shorter than this cannot have waited for that tool to
    // finish by itself.
    QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QString::number(elapsed.elapsed())));
    // The slow tool comes first because it was called first, although it was ended by the failure
    // of the second.
    QCOMPARE(endsOf(outcomes), (QVector<ToolOutcome::End>{ToolOutcome::End::Cancelled, ToolOutcome::End::Exited}));
    QCOMPARE(outcomes.at(1).exitCode, 3);
    // Ended by the group, the slow tool's end is no crash.
    QVERIFY(!bench.log.lines.contains(QStringLiteral("process exit crash")));
    QVERIFY(!bench.log.lines.contains(QStringLiteral("slow done")));
    // The group ends the others by itself and leaves the shared request unset, so a failure can
    // still be told from the operator's stop.
    QVERIFY(!bench.cancellation.isRequested());
}

void ToolProcessTest::groupStoppedEndsEveryToolWithWhatItStarted()
{
#ifdef Q_OS_WIN
    QSKIP("needs a POSIX shell to start a helper; the Windows build ends tools through a job object");
#else
    QTemporaryDir folder;
    QVector<ToolInvocation> tools;
    QStringList pidFiles;
    for (int i = 0; i < 3; ++i) {
        // Each tool has its own file, so the helpers can be checked one by one afterwards.
        pidFiles.append(folder.filePath(QStringLiteral("helper%1.pid").arg(i)));
        tools.append(toolWithAHelper(pidFiles.last(), 60000));
    }
    GroupBench bench;
    // Declared after the bench and so destroyed before it, because its lambda refers to the bench.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&bench] {
        // Waits for all three: each tool prints "started" only after writing its helper's id, so
        // at the stop every helper exists and every file is filled.
        if (bench.log.lines.count(QStringLiteral("started")) == 3)
            bench.cancellation.request();
    });
    poll.start(5);

    const QVector<ToolOutcome> outcomes = bench.run(tools, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});

    // All three were running when the stop came, so each must report Cancelled, whichever of them
    // ended first.
    QCOMPARE(endsOf(outcomes), QVector<ToolOutcome::End>(3, ToolOutcome::End::Cancelled));
    QVERIFY(!bench.log.lines.contains(QStringLiteral("process exit crash")));
    for (const QString &pidFile : pidFiles)
        QVERIFY2(helperEnded(pidFile), qPrintable(pidFile));
#endif
}

void ToolProcessTest::groupStartsNothingAfterTheStopOrWhileRunning()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString marker = folder.filePath("ran");
    const QString later = writeTool(folder, "later", "touch " + marker.toUtf8());
    const QString slow = writeTool(folder, "slow", "sleep 1000\n");
    GroupBench bench;

    ToolCall refusedCall{invocationOf(later), {}};
    bool refused = false;
    // Fires while the slow tool is in its sleep of 1000 and the group is busy. refused begins as
    // false, so a timer that never fired fails the test too.
    QTimer::singleShot(50, [&] { refused = !bench.group().start({refusedCall}); });
    const QVector<ToolOutcome> first = bench.run({invocationOf(slow)}, {QStringLiteral("slow")});
    QVERIFY(refused);
    // The refused call must not have disturbed the tool already running, which still reaches its
    // normal end.
    QCOMPARE(endsOf(first), QVector<ToolOutcome::End>{ToolOutcome::End::Exited});

    // From here on the stop holds. The next run still returns one Cancelled for each call instead
    // of an empty list, so the caller can match outcomes to calls.
    bench.cancellation.request();
    const QVector<ToolOutcome> afterStop =
        bench.run({invocationOf(later), invocationOf(later)}, {QStringLiteral("x"), QStringLiteral("y")});

    QCOMPARE(endsOf(afterStop), QVector<ToolOutcome::End>(2, ToolOutcome::End::Cancelled));
    // The same script serves the call refused while running and both calls after the stop, so one
    // missing file answers for all three.
    QVERIFY(!QFileInfo::exists(marker));
    // No calls give no outcomes, here with the stop still in force.
    QVERIFY(bench.run({}, {}).isEmpty());
}

QTEST_MAIN(ToolProcessTest)
#include "tst_toolprocess.moc"
