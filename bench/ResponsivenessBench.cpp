/*
 * Measures how long the window's thread goes without turning its event loop during copies, an
 * upload and a tool's stream of output, and how soon a stopped copy ends. A GapMeter ticks on the
 * thread while the work runs, and the longest interval it saw goes into the ResultTable beside a
 * limit. The copies and the upload are also run blocking on the thread as a yardstick. The order
 * in run() matters: measureCopies writes the big file that measureUpload publishes and then
 * deletes, and the later cases need that disk space. The stream runs in a child process, which
 * reports back over its standard output.
 */
#include "ResponsivenessBench.h"

#include "LocalShareStandIns.h"

#include "BenchLine.h"
#include "Measure.h"
#include "ShownWindow.h"
#include "ResultTable.h"
#include "ShownConsole.h"
#include "Waiting.h"
#include "app/MainWindow.h"
#include "fsutil/DirectoryCopy.h"
#include "jobs/FileJob.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "publish/CredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"
#include "publish/TreePublication.h"
#include "tools/LineQueue.h"
#include "tools/LogConsole.h"
#include "tools/LogSink.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QStorageInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

// The longest wait of the thread's event loop: a 10 ms timer notes the time
// between its ticks, so an idle loop shows a little over 10 ms and anything
// that holds the thread shows as one long interval.
class GapMeter
{
public:
    // The meter starts counting at once, since m_lastNs is 0 when the clock starts, so it belongs
    // directly before the work, after any window has been built. The connection needs no context
    // object: it ends with m_timer, which is a member of this meter.
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }

    int ticks() const { return m_ticks; }
    double longestMs() const { return static_cast<double>(m_longestNs) / 1e6; }

    // A few ticks, so that the loop is turning before the work starts.
    void settle() const
    {
        // The target is fixed before the loop runs; m_ticks advances only while events are
        // processed. These waiting intervals count towards the longest gap too, which is why an
        // idle run still shows a little over 10 ms.
        const int target = m_ticks + 3;
        runEventsUntil([&] { return m_ticks >= target; });
    }

    // The tick after the work: the gap the work caused ends only there.
    void closeGap() const
    {
        // An interval is recorded only by the tick that ends it. If the work starts right after
        // the tick at 30 ms and holds the thread for 400 ms, longestMs() still shows about 10
        // until the next tick, near 430 ms, records 400.
        const int target = m_ticks + 1;
        runEventsUntil([&] { return m_ticks >= target; });
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        // The interval is measured by the clock, not by counting timer periods, because a held
        // thread gets one late tick and not a series of missed ones.
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    int m_ticks = 0;
};

// The copies and the direct publication are given this pattern, so the files they are to carry
// need a dot in their names, as the big file's name has.
const QStringList everyFileWithADot{QStringLiteral("*.*")};
const QString bigFileName = QStringLiteral("release.dat");

// Fixed bytes, written in pieces: a file of gigabytes never sits in memory
// whole, and neither side gains from compression or sparse files.
bool writeFilledFile(const QString &filePath, qint64 bytes)
{
    // The folder is created here, so callers may name a file in a tree that does not exist yet, as
    // staging/output does not on the first run.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QByteArray piece(8 * 1024 * 1024, '\0');
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<char>('a' + (i * 7 + i / 61) % 26);
    QFile out(filePath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (qint64 written = 0; written < bytes;) {
        // The last piece is cut to what remains: 20 MiB goes out as 8, 8 and 4 MiB. A size of 0
        // skips the loop and leaves an empty file. The exact length matters, because the callers
        // compare the size of the copy with the size asked for here.
        const qint64 size = std::min<qint64>(piece.size(), bytes - written);
        if (out.write(piece.constData(), size) != size)
            return false;
        written += size;
    }
    return true;
}

// The sync makes the disk finish the deletion and any writes still pending, so that the next timed
// run does not pay for the one before it.
void removeAndSync(const QString &target)
{
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), target});
    runCommand(QStringLiteral("sync"), {});
}

int filesBelow(const QString &root)
{
    int count = 0;
    // Hidden files are counted as well, so a leftover with a leading dot does not go unnoticed.
    // Folders are not counted, and a root that does not exist gives 0.
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

// From 1 GiB on, the size is shown with three significant digits, so 1536 MiB becomes "1.5 GiB".
// Below that the division drops the fraction: one byte less than 1 GiB reads "1023 MiB".
QString sizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes >= 1024 * mebibyte)
        return QStringLiteral("%1 GiB").arg(static_cast<double>(bytes) / (1024 * mebibyte), 0, 'g', 3);
    return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
}

// The English locale is fixed so that the thousands are grouped alike on every machine: 50000
// becomes "50,000".
QString count(int number)
{
    return QLocale(QLocale::English).toString(number);
}

Figure ms(double value)
{
    return {value, QStringLiteral("ms")};
}

// The text is what the table shows and the number is what the verdict uses, so the two must be
// changed together.
const QString gapLimit = QStringLiteral("≤ 100 ms");
constexpr double gapLimitMs = 100;

} // namespace

// The folder, the printer path and the sizes are copied, but the table is held by reference and
// must outlive this object.
ResponsivenessBench::ResponsivenessBench(const QString &workFolder, const QString &linePrinter,
                                         const BenchSizes &sizes, ResultTable &table)
    : m_workFolder(workFolder)
    , m_linePrinter(linePrinter)
    , m_sizes(sizes)
    , m_table(table)
{
}

QString ResponsivenessBench::path(const QString &name) const
{
    return m_workFolder + QLatin1Char('/') + name;
}

// measureCopies comes before measureUpload, which publishes the big file left in staging/output.
// measureUpload deletes the staging folder at its end, before measureStoppedCopy asks how much
// room is free.
void ResponsivenessBench::run()
{
    measureCopies();
    measureUpload();
    measureStoppedCopy();
    measureWindowStream();
}

double ResponsivenessBench::gapOfWindowCopy(const QString &source, const QString &target) const
{
    // The window is built before the meter, so the time to create and show it is not taken for a
    // pause of the copy.
    ShownWindow window;
    GapMeter meter;
    meter.settle();
    window.copyDir(source, target);
    meter.closeGap();
    return meter.longestMs();
}

double ResponsivenessBench::gapOfBlockingWork(const std::function<void()> &work) const
{
    GapMeter meter;
    meter.settle();
    // No events are processed while the work runs, so the gap comes out at about the full duration
    // of the work. That is what the operator would wait through if it ran on the window's thread.
    work();
    meter.closeGap();
    return meter.longestMs();
}

void ResponsivenessBench::measureCopies()
{
    const QString staging = path(QStringLiteral("staging"));
    const QString output = staging + QStringLiteral("/output");
    const QString smallTree = path(QStringLiteral("small-files"));
    const QString target = path(QStringLiteral("target"));
    const qint64 bigBytes = m_sizes.responsiveBigFileBytes;
    const TreeShape &small = m_sizes.responsiveSmallFiles;

    QTextStream(stderr) << "bench: writing " << sizeText(bigBytes) << " and " << small.describe() << '\n';
    if (!writeFilledFile(output + QLatin1Char('/') + bigFileName, bigBytes)) {
        m_table.addProblem(QStringLiteral("cannot write the big file for the responsiveness runs"));
        return;
    }
    writeTree(smallTree, small);
    // The sources are flushed to disk first; otherwise their delayed writing would overlap the
    // first measured copies.
    runCommand(QStringLiteral("sync"), {});

    // Gigabytes take seconds a run; one run each says what a pause is.
    struct Case
    {
        QString source;
        QString description;
        int repetitions;
        std::function<bool()> arrived;
    };
    // The checks capture the locals by reference and are called only within this function. The big
    // file is checked by its exact size, the small tree by its number of files, which holds only
    // if the target was emptied before the run.
    const QVector<Case> cases{
        {output, QStringLiteral("1 file of %1").arg(sizeText(bigBytes)), 1,
         [&] { return QFileInfo(target + QLatin1Char('/') + bigFileName).size() == bigBytes; }},
        {smallTree, small.describe(), m_sizes.slowRepetitions,
         [&] { return filesBelow(target) == small.fileCount(); }}};

    for (const Case &copy : cases) {
        QTextStream(stderr) << "bench: event loop during copies of " << copy.description << '\n';
        NoLog discard;
        // The medians come back in the order of the two works: index 0 is the window's copy, index
        // 1 the same copy made directly on this thread. The target is removed between runs so that
        // no copy finds files already in place.
        const QVector<double> medians = measureInTurn(
            copy.repetitions, [&] { removeAndSync(target); },
            {[&] {
                 const double gap = gapOfWindowCopy(copy.source, target);
                 if (!copy.arrived())
                     m_table.addProblem(QStringLiteral("copyDir of %1 did not copy everything").arg(copy.description));
                 return gap;
             },
             [&] {
                 return gapOfBlockingWork([&] {
                     copyDirectoryTree(copy.source, target, everyFileWithADot, false, discard);
                 });
             }});
        removeAndSync(target);
        m_table.addComparisonWithLimit(
            QStringLiteral("longest event-loop gap, window copyDir of %1").arg(copy.description),
            ms(medians[0]), QStringLiteral("on the window's thread"), ms(medians[1]), gapLimit,
            medians[0] <= gapLimitMs);
    }
    // Only the small tree goes. The big file stays in staging/output for measureUpload.
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), smallTree});
}

void ResponsivenessBench::measureUpload()
{
    const QString staging = path(QStringLiteral("staging"));
    const QString output = staging + QStringLiteral("/output");
    const QString bigFile = output + QLatin1Char('/') + bigFileName;
    // Without the big file there is nothing to publish, and measureCopies has already reported why
    // it could not be written.
    if (!QFileInfo::exists(bigFile))
        return;
    // The upload publishes only an output that a complete run recorded; it
    // hashes the file as it copies it, on the job's worker.
    ReleaseRecord record;
    record.ending = RunEnding::Completed;
    // The digests are taken from the output as it is now, so nothing may change in that folder
    // between this record and the upload.
    record.files = recordedFiles(listFolderWithDigests(output));
    if (!writeReleaseRecord(StagingLayout(staging).record, record)) {
        m_table.addProblem(QStringLiteral("the release record for the upload could not be written"));
        return;
    }
    // On Linux "//" + an absolute path names that path, so the host folder
    // itself serves as the share's server.
    const QString host = path(QStringLiteral("host"));
    // The absolute path is formed without the folder having to exist; only the line that makes the
    // download folder creates it. The repository is not created here, because each run starts with
    // it removed.
    const QString server = QDir::cleanPath(QFileInfo(host).absoluteFilePath());
    const QString repository = host + QStringLiteral("/download/repository");
    QDir().mkpath(host + QStringLiteral("/download"));
    const QString description = sizeText(m_sizes.responsiveBigFileBytes);
    QTextStream(stderr) << "bench: event loop during an upload of " << description << '\n';

    NoShareConnection connection;
    NoCredentials credentials;
    NoLog discard;
    const QVector<double> gaps = measureInTurn(
        1, [&] { removeAndSync(repository); },
        {[&] {
             ShownWindow window;
             LogConsole *const console = &window.console();

             // The job is declared after the window and so is destroyed before it, while the
             // console its lines go to still exists.
             UploadJob job(staging, ReleaseShare{server, QStringLiteral("publish/server"), QString()}, connection,
                           credentials);
             // The lines are shown in the console as in the tool, so the gap includes what the
             // display costs and not just the upload.
             QObject::connect(&job, &Job::line, console, [console](const QString &text) { console->appendLine(text); });
             bool ended = false;
             UploadOutcome outcome = UploadOutcome::Incomplete;
             QObject::connect(&job, &UploadJob::finished, [&](UploadOutcome result) {
                 outcome = result;
                 ended = true;
             });

             GapMeter meter;
             meter.settle();
             job.start();
             runEventsUntil([&ended] { return ended; });
             // The console gathers lines before inserting them. Flushing before closeGap() makes
             // the insertion of the last ones part of the measured time.
             console->flush();
             meter.closeGap();

             if (outcome != UploadOutcome::Uploaded
                 || QFileInfo(repository + QLatin1Char('/') + bigFileName).size() != m_sizes.responsiveBigFileBytes)
                 m_table.addProblem(QStringLiteral("the upload of %1 did not arrive").arg(description));
             return meter.longestMs();
         },
         [&] {
             // The yardstick publishes the same output to the same repository path, but as one
             // call that holds the thread until it returns.
             return gapOfBlockingWork([&] { publishTree(output, repository, everyFileWithADot, discard); });
         }});
    removeAndSync(host);
    m_table.addComparisonWithLimit(QStringLiteral("longest event-loop gap, UploadJob of 1 file of %1").arg(description),
                                   ms(gaps[0]), QStringLiteral("publishTree on the window's thread"), ms(gaps[1]),
                                   gapLimit, gaps[0] <= gapLimitMs);
    // The big file is not needed any more, and its space counts as free again when
    // measureStoppedCopy sizes its own file.
    removeAndSync(staging);
}

void ResponsivenessBench::measureStoppedCopy()
{
    const QString source = path(QStringLiteral("stopped-source"));
    const QString target = path(QStringLiteral("stopped-target"));

    // The source, and at worst as much again for the copy, with room to
    // spare for the rest of the machine.
    constexpr qint64 step = 256LL * 1024 * 1024;
    const qint64 spare = 512LL * 1024 * 1024;
    // QStorageInfo gives a negative number when it cannot tell, and the wanted size is then used
    // as it is.
    const qint64 available = QStorageInfo(m_workFolder).bytesAvailable();
    qint64 bytes = m_sizes.stoppedCopyBytes;
    QString shortOfRoom;
    if (available >= 0 && 2 * bytes + spare > available) {
        // Half of what remains after the spare room, rounded down to whole steps. With 5.2 GiB
        // free and 4 GiB wanted, 8.5 GiB would be needed, so (5.2 - 0.5) / 2 = 2.35 becomes 2.25
        // GiB. With 0.9 GiB free the half is 0.2 GiB, less than one step, and the result is 0: not
        // measured. The maximum keeps a disk with less than the spare room from giving a negative
        // size.
        bytes = std::max<qint64>(0, (available - spare) / 2 / step * step);
        shortOfRoom = QStringLiteral(" (%1 did not fit)").arg(sizeText(m_sizes.stoppedCopyBytes));
    }
    if (bytes == 0) {
        m_table.addFigure(QStringLiteral("stop to end of a copy: not measured, no room for it"), QStringLiteral("-"));
        return;
    }
    // A tiny copy may be through before a stop 300 ms in; it is only there
    // to show that the case runs.
    const int stopAfterMs = m_sizes.tiny ? 50 : 300;
    const QString description = QStringLiteral("1 file of %1%2, stopped after %3 ms")
                                    .arg(sizeText(bytes), shortOfRoom)
                                    .arg(stopAfterMs);
    QTextStream(stderr) << "bench: stopping a copy of " << sizeText(bytes) << '\n';
    if (!writeFilledFile(source + QLatin1Char('/') + bigFileName, bytes)) {
        m_table.addProblem(QStringLiteral("cannot write the file for the stopped copy"));
        runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), source});
        return;
    }
    removeAndSync(target);

    ShownWindow shown;
    MainWindow &window = shown.window();
    // The slot is called by its name, so a changed name or argument list shows up only at run
    // time. The direct connection runs it before this line returns, which lets the next one find
    // the job among the window's children.
    QMetaObject::invokeMethod(&window, "copyDir", Qt::DirectConnection, Q_ARG(QString, source),
                              Q_ARG(QString, target), Q_ARG(QStringList, everyFileWithADot), Q_ARG(bool, false));
    QPointer<FileJob> job = window.findChild<FileJob *>();
    // Without a job there is no finished signal to wait for; counting as ended keeps both waits
    // below from running for ever.
    bool ended = !job;
    QElapsedTimer sinceStop;
    double stopToEndMs = -1;
    if (job)
        QObject::connect(job, &FileJob::finished, [&] {
            ended = true;
            // The timer is invalid until the stop is given. A copy that finishes earlier leaves
            // stopToEndMs at -1, which is reported as through before the stop.
            if (sinceStop.isValid())
                stopToEndMs = static_cast<double>(sinceStop.nsecsElapsed()) / 1e6;
        });
    const Stopwatch sinceStart;
    runEventsUntil([&] { return ended || sinceStart.elapsedMs() >= stopAfterMs; });
    if (!ended && job) {
        // The timer starts before cancel(), so that the time spent in that call counts and an end
        // signalled from within it is still measured.
        sinceStop.start();
        job->cancel();
    }
    runEventsUntil([&ended] { return ended; });

    if (stopToEndMs < 0) {
        m_table.addFigure(QStringLiteral("stop to end of a copy of %1: through before the stop").arg(description),
                          QStringLiteral("-"));
    } else {
        m_table.addFigure(QStringLiteral("stop to end of a copy of %1").arg(description), ms(stopToEndMs).text(),
                          QStringLiteral("≤ 1000 ms"), stopToEndMs <= 1000);
        // A copy whose last piece was written as the stop came is whole, and
        // rightly kept: only a cut-short file, or more than the one, is left
        // behind by mistake.
        const int leftBehind = filesBelow(target);
        const bool wholeAnyway =
            leftBehind == 1 && QFileInfo(target + QLatin1Char('/') + bigFileName).size() == bytes;
        if (leftBehind != 0 && !wholeAnyway)
            m_table.addProblem(
                QStringLiteral("the stopped copy left %1 file(s) in its target, the cut-short copy included")
                    .arg(leftBehind));
    }
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), source, target});
}

void ResponsivenessBench::measureWindowStream()
{
    const int lines = m_sizes.windowStreamLines;
    const QString description = QStringLiteral("%1 lines of 80 characters streamed into the window").arg(count(lines));
    QTextStream(stderr) << "bench: " << description << '\n';

    // In a process of its own: the peak resident memory of a process only
    // ever grows, and this one has held gigabytes of copies by now.
    QProcess child;
    // The child's messages pass straight through to our error output, while its standard output is
    // captured and must hold nothing but the figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(windowStreamChildOption), m_linePrinter, QString::number(lines)});
    // No time limit here: the child gives its tool one of its own. Blocking is harmless, since no
    // gap is measured in this process.
    child.waitForFinished(-1);
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    // The six fields are read by position and must match the line that runWindowStreamChild
    // prints. Empty output splits into a single empty field and so fails this check too.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || fields.size() != 6) {
        m_table.addProblem(QStringLiteral("the window-stream child failed"));
        return;
    }
    const double gapMs = fields[0].toDouble();
    // From KiB to decimal megabytes: 200000 KiB are 204.8 MB.
    const auto megabytes = [](long kb) { return static_cast<double>(kb) * 1024 / 1e6; };
    const double beforeMb = megabytes(fields[1].toLong());
    const double peakMb = megabytes(fields[2].toLong());
    const int held = fields[3].toInt();
    const bool inOrder = fields[4] == QLatin1String("1");
    const double runMs = fields[5].toDouble();
    // The oldest lines leave in batches: the console holds the bound at
    // most, and no less than the bound less one batch.
    const int expected = std::min(lines, LogConsole::keptLines);
    // If the bound were 10000 and a batch 1000, a stream of 50000 lines should leave 9000 to 10000
    // of them. One of 9500 lines should leave 9000 to 9500, and one of 500 lines exactly 500.
    const int fewestHeld = std::min(lines, LogConsole::keptLines - LogConsole::linesRemovedAtOnce);

    m_table.addFigure(QStringLiteral("longest event-loop gap, %1 (run took %2)").arg(description, ms(runMs).text()),
                      ms(gapMs).text(), gapLimit, gapMs <= gapLimitMs);
    m_table.addFigure(QStringLiteral("peak memory, %1").arg(description),
                      QStringLiteral("%1 MB (window alone %2 MB)").arg(peakMb, 0, 'f', 0).arg(beforeMb, 0, 'f', 0),
                      QStringLiteral("≤ 300 MB"), peakMb <= 300);
    const bool complete = held <= expected && held >= fewestHeld && inOrder;
    m_table.addFigure(QStringLiteral("console after %1: the last lines, in order").arg(description),
                      QStringLiteral("%1 lines, bound %2").arg(count(held), count(expected)),
                      QStringLiteral("%1 to %2").arg(count(fewestHeld), count(expected)), complete);
    if (!complete)
        m_table.addProblem(QStringLiteral("the window's console held %1 lines (%2 expected)%3 after %4")
                               .arg(held)
                               .arg(expected)
                               .arg(inOrder ? QString() : QStringLiteral(", not the last ones in order"), description));
}

int ResponsivenessBench::runWindowStreamChild(const QString &linePrinter, int lines)
{
    ShownWindow window;
    LogConsole *const console = &window.console();
    const QTextBrowser *const browser = window.window().findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    // Read once the window is shown but before any output, as the share of the peak that the
    // window alone accounts for.
    const long before = peakResidentKb();

    // A job's tool wiring: the runner's output goes into the job's line
    // queue, and the queue's lines go to the console as the window connects
    // them.
    LineQueue queue;
    ToolProcess process(queue);
    ToolRunner runner(process, queue);
    QObject::connect(&queue, &LineQueue::line, console, [console](const QString &text) { console->appendLine(text); });
    bool drained = false;
    // The tool's end is not the end of its output: lines may still wait in the queue, so the run
    // counts as over only when the queue has passed them on.
    QObject::connect(&runner, &ToolRunner::finished, [&] { queue.whenDrained([&drained] { drained = true; }); });

    GapMeter meter;
    meter.settle();
    const Stopwatch run;
    ToolInvocation invocation;
    invocation.program = linePrinter;
    invocation.arguments = QStringList{QString::number(lines), QStringLiteral("bulk")};
    invocation.timeLimitMs = 600000;
    runner.start(invocation, {});
    runEventsUntil([&drained] { return drained; });
    // The console inserts what it gathered in slices; the stream is on screen
    // once the document stops growing.
    int lastBlocks = -1;
    int steady = 0;
    while (steady < 3) {
        const int blocks = browser->document()->blockCount();
        // The count has to stay the same over three comparisons in a row, and any change starts
        // again at 0. The first reading never matches -1, so there are at least four readings with
        // a pause of 30 ms after each, and the run time includes these 120 ms or more.
        steady = blocks == lastBlocks ? steady + 1 : 0;
        lastBlocks = blocks;
        const Stopwatch pause;
        runEventsUntil([&pause] { return pause.elapsedMs() >= 30; });
    }
    meter.closeGap();
    const double runMs = run.elapsedMs();
    const double gapMs = meter.longestMs();
    // The peak is read before the console's text is fetched and the expected text is built, so
    // that the check below does not add to it.
    const long after = peakResidentKb();

    QString text = console->text();
    // Trailing breaks would count as extra lines: "a\nb\n" is trimmed to "a\nb", which has one
    // break and so two lines.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const int held = text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1;
    // A line that reached the console in two pieces is two paragraphs, so
    // the bound may cut the oldest one it holds in the middle: what it holds
    // must be the end of the output, extra breaks aside, with the last line
    // whole.
    const int from = std::max(0, lines - std::min(lines, LogConsole::keptLines) - 1);
    QString tail;
    tail.reserve((lines - from) * 80);
    for (int i = from; i < lines; ++i)
        tail += QString::fromStdString(benchLine(i));
    QString joined = text;
    joined.remove(QLatin1Char('\n'));
    const QString lastLine = QString::fromStdString(benchLine(lines - 1));
    // The size comparison comes first because at() needs a character in front of the last line,
    // and there is none when that line is all the text.
    const bool inOrder = lines > 0 && tail.endsWith(joined) && text.endsWith(lastLine)
        && (text.size() == lastLine.size() || text.at(text.size() - lastLine.size() - 1) == QLatin1Char('\n'));
    // The bench in the parent process judges these figures; the child returns 0 whatever they are.
    QTextStream(stdout) << gapMs << ' ' << before << ' ' << after << ' ' << held << ' ' << (inOrder ? 1 : 0) << ' '
                        << runMs << '\n';
    return 0;
}
