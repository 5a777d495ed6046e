/*
 * Writes a tree of small files and one of bigger files, copies each in four ways and empties
 * copies of the small one in three, and compares the times with cp -r and rm -rf. Each way is a
 * function that returns milliseconds; measureInTurn runs them with a step that restores the
 * starting state, and the medians are read by position in the list. All copies go to the same
 * "target" path in the work folder, so two of them must not run at once. Our own copies check
 * their file counts and add a problem to the table when files are lacking.
 */
#include "FileTreeBench.h"

#include "Measure.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "jobs/Job.h"
#include "ResultTable.h"
#include "app/MainWindow.h"
#include "fsutil/DirectoryClearing.h"
#include "fsutil/DirectoryCopy.h"
#include "fsutil/TreeSize.h"
#include "jobs/ProgressQueue.h"
#include "packaging/PackagingContext.h"
#include "tools/LogConsole.h"
#include "tools/LogSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTextBrowser>
#include <QTextStream>

namespace {

// The tool copies templates and uploads with this pattern.
const QStringList everyFileWithADot{QStringLiteral("*.*")};

// A fresh target each time, and the previous run's writes out of the way, so
// that no run pays for the write-back of the one before.
void clearTarget(const QString &target)
{
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), target});
    runCommand(QStringLiteral("sync"), {});
}

} // namespace

FileTreeBench::FileTreeBench(const QString &workFolder, const BenchSizes &sizes, ResultTable &table)
    : m_workFolder(workFolder)
    , m_sizes(sizes)
    , m_table(table)
{
}

QString FileTreeBench::path(const QString &name) const
{
    return m_workFolder + QLatin1Char('/') + name;
}

void FileTreeBench::run()
{
    QTextStream(stderr) << "bench: writing the trees\n";
    const QString smallTree = path(QStringLiteral("small-files"));
    const QString bigTree = path(QStringLiteral("big-files"));
    writeTree(smallTree, m_sizes.smallFiles);
    writeTree(bigTree, m_sizes.bigFiles);
    // Flushes the new trees to disk now, so that their write-back does not fall into the first
    // copies.
    runCommand(QStringLiteral("sync"), {});

    // A line per file is what the console must keep up with: the target for
    // the window's copy is set on the tree of many small files.
    measureCopies(smallTree, m_sizes.smallFiles, m_sizes.repetitions, 3.0);
    // std::nullopt leaves the window's copy of the big files without a target; its time is still
    // listed.
    measureCopies(bigTree, m_sizes.bigFiles, m_sizes.repetitions, std::nullopt);
    measureEmptying(smallTree, m_sizes.smallFiles);

    // The emptying above makes its victims from the small tree, so the sources can go only now.
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), smallTree, bigTree});
}

double FileTreeBench::copyWithoutWindow(const QString &source, const TreeShape &shape) const
{
    NoLog discard;
    const Stopwatch stopwatch;
    const CopyReport report = copyDirectoryTree(source, path(QStringLiteral("target")), everyFileWithADot,
                                                false, discard);
    // The clock is read before the count is checked, so reporting a problem adds nothing to the
    // result.
    const double ms = stopwatch.elapsedMs();
    if (report.filesCopied != shape.fileCount())
        m_table.addProblem(QStringLiteral("the copy unit copied %1 of %2 files")
                               .arg(report.filesCopied)
                               .arg(shape.fileCount()));
    return ms;
}

double FileTreeBench::copyWithProgress(const QString &source, const TreeShape &shape) const
{
    NoLog discard;
    // Declared before the context, which is given its address, so that the queue is destroyed
    // after it.
    ProgressQueue progress;
    // A run's own stage of copies: counted beside the copy, every piece told.
    PackagingContext context(PackagingInputs{}, PackagingWorld{}, discard, nullptr, &progress);
    const Stopwatch stopwatch;
    progress.beginStage(QStringLiteral("copy"));
    context.copyTrees({{source, path(QStringLiteral("target")), everyFileWithADot, false}});
    const double ms = stopwatch.elapsedMs();
    // What a face would have been shown last.
    QVector<JobProgress> reports;
    // Connecting only after the clock has stopped keeps the collecting of reports out of the
    // measured time. The check below therefore relies on flush() still giving out the final
    // report. The lambda has no receiver object, so it runs directly in the thread that emits.
    QObject::connect(&progress, &ProgressQueue::progress, [&reports](const JobProgress &report) { reports.append(report); });
    progress.flush();
    int copied = 0;
    // Counts what is really on disk. next() runs after the body, so three files give three passes
    // and copied = 3; folders are left out by the filter.
    for (QDirIterator files(path(QStringLiteral("target")), QDir::Files, QDirIterator::Subdirectories);
         files.hasNext(); files.next())
        ++copied;
    if (!context.failedSteps.isEmpty() || copied != shape.fileCount())
        m_table.addProblem(QStringLiteral("the run's copy with progress copied %1 of %2 files").arg(copied).arg(shape.fileCount()));
    // A stage in which nothing was counted would have done = total = 0 and pass the comparison,
    // hence the extra condition on the total.
    if (reports.isEmpty() || reports.constLast().done != reports.constLast().total || reports.constLast().total <= 0)
        m_table.addProblem(QStringLiteral("the copy's progress did not reach its whole"));
    return ms;
}

double FileTreeBench::copyThroughWindow(const QString &source, const TreeShape &shape) const
{
    // A new window for each run starts with its own console, so the lines counted below come from
    // this copy, and building it stays outside the clock.
    ShownWindow window;
    const Stopwatch stopwatch;
    window.copyDir(source, path(QStringLiteral("target")));
    const double ms = stopwatch.elapsedMs();

    // The number of copied files is taken from the console text by the ending ".dat 1". Changing
    // how copyDir words its lines, or the extension of the tree's files, breaks this check.
    const int copiedLines = window.console().text().count(QStringLiteral(".dat 1"));
    if (copiedLines != shape.fileCount())
        m_table.addProblem(QStringLiteral("copyDir reported %1 of %2 files copied")
                               .arg(copiedLines)
                               .arg(shape.fileCount()));
    return ms;
}

void FileTreeBench::measureCopies(const QString &source, const TreeShape &shape, int repetitions,
                                  std::optional<double> windowMaxRatio)
{
    QTextStream(stderr) << "bench: copying " << shape.describe() << '\n';
    const QString target = path(QStringLiteral("target"));
    // cp -r turns target into the copy only while target does not exist. If it were left over, cp
    // would put the source inside it, as target/small-files, and the runs would no longer be
    // alike.
    const auto prepare = [&] { clearTarget(target); };
    // The order fixes the indices used below: medians[0] is the copy unit, [1] the window, [2] cp
    // and [3] the copy as a stage.
    const QVector<TimedSide> sides{
        [&] { return copyWithoutWindow(source, shape); },
        [&] { return copyThroughWindow(source, shape); },
        [&] { return timeCommandMs(QStringLiteral("cp"), {QStringLiteral("-r"), source, target}); },
        [&] { return copyWithProgress(source, shape); }};
    // One round unmeasured: on a virtual machine the first writes into
    // memory the guest has not used yet cost several times more, and that
    // would fall on whichever side happened to come first.
    measureInTurn(1, prepare, sides);
    const QVector<double> medians = measureInTurn(repetitions, prepare, sides);
    clearTarget(target);

    const Figure cp{medians[2], QStringLiteral("ms")};
    // The closing 1.2 is the highest ratio wanted between the two times: against 500 ms for cp,
    // the copy unit may take 600 ms.
    m_table.addComparison(QStringLiteral("copy unit, no window: %1").arg(shape.describe()),
                          {medians[0], QStringLiteral("ms")}, QStringLiteral("cp -r"), cp, 1.2);
    m_table.addComparison(QStringLiteral("copyDir, lines to shown console: %1").arg(shape.describe()),
                          {medians[1], QStringLiteral("ms")}, QStringLiteral("cp -r"), cp,
                          windowMaxRatio);
    // The progress of a run's copies must not cost what the copy unit gained.
    m_table.addComparison(QStringLiteral("copy as a run's stage, counted alongside, progress told: %1").arg(shape.describe()),
                          {medians[3], QStringLiteral("ms")}, QStringLiteral("cp -r"), cp, 1.2);
    // Without a ratio this row sets no target; it shows what counting and progress add to the bare
    // copy.
    m_table.addComparison(QStringLiteral("copy as a run's stage vs copy unit alone: %1").arg(shape.describe()),
                          {medians[3], QStringLiteral("ms")}, QStringLiteral("copy unit"),
                          {medians[0], QStringLiteral("ms")});
}

void FileTreeBench::measureEmptying(const QString &source, const TreeShape &shape)
{
    QTextStream(stderr) << "bench: emptying " << shape.describe() << '\n';
    const QString victim = path(QStringLiteral("victim"));
    // Emptying uses up its tree, so every run needs a new copy of the source. The sync keeps the
    // write-back of that copy out of the time of the emptying that follows.
    const auto remake = [&] {
        runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), victim});
        runCommand(QStringLiteral("cp"), {QStringLiteral("-r"), source, victim});
        runCommand(QStringLiteral("sync"), {});
    };
    const auto emptyWith = [&](bool withProgress) {
        ProgressQueue progress;
        const Stopwatch stopwatch;
        if (withProgress) {
            progress.beginStage(QStringLiteral("empty"));
            // Counting has to come before emptying, when the entries are still there, and it falls
            // inside the clock because it is part of what showing progress costs.
            progress.setStageTotal(entriesToEmpty(victim));
            emptyDirectory(victim, QString(), progress.advancer());
        } else {
            emptyDirectory(victim);
        }
        const double ms = stopwatch.elapsedMs();
        // Hidden and system entries are asked for by name, since a leftover dot file would
        // otherwise go unnoticed. "." and ".." are excluded, or no folder would ever look empty.
        if (!QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            m_table.addProblem(QStringLiteral("emptying left entries behind"));
        return ms;
    };
    // The positions matter here too: [0] empties without progress, [1] is rm and [2] empties with
    // it. Both of ours are set against the same rm median.
    const QVector<double> medians = measureInTurn(
        m_sizes.repetitions, remake,
        {[&] { return emptyWith(false); },
         [&] { return timeCommandMs(QStringLiteral("rm"), {QStringLiteral("-rf"), victim}); },
         [&] { return emptyWith(true); }});
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), victim});

    m_table.addComparison(QStringLiteral("emptying: %1").arg(shape.describe()),
                          {medians[0], QStringLiteral("ms")}, QStringLiteral("rm -rf"),
                          {medians[1], QStringLiteral("ms")}, 1.2);
    m_table.addComparison(QStringLiteral("emptying, counted first, progress told: %1").arg(shape.describe()),
                          {medians[2], QStringLiteral("ms")}, QStringLiteral("rm -rf"),
                          {medians[1], QStringLiteral("ms")}, 1.2);
}
