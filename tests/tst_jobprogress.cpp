/*
 * Checks that progress figures can be trusted to drive a fraction: stages arrive in order, a known
 * size stays fixed, and the amount climbs to exactly that size. Some tests run a whole packaging
 * or upload job on sample files, record the emitted reports and pass them through the shared
 * helpers. The others go below the jobs, to the queue that limits how often reports come and to
 * the copy and emptying functions, whose told amounts must equal a count made beforehand. Expected
 * totals are worked out from the files a test writes, so changing a sample file means changing its
 * sum.
 */
#include "fsutil/DirectoryClearing.h"
#include "fsutil/DirectoryCopy.h"
#include "fsutil/TreeSize.h"
#include "jobs/ProgressQueue.h"
#include "packaging/PackagingJob.h"
#include "publish/ReleaseUpload.h"
#include "support/CollectingLog.h"
#include "support/CompleteRun.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeShareConnection.h"
#include "support/FileTimes.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/LocalShare.h"
#include "support/SampleRelease.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

namespace {

// The stages of a complete run with both installers, in the order they come.
const QStringList stagesOfAWholeRun{
    QStringLiteral("检查"),
    QStringLiteral("版本号"),
    QStringLiteral("清空打包文件夹"),
    QStringLiteral("复制安装模板"),
    QStringLiteral("复制程序文件"),
    QStringLiteral("windeployqt"),
    QStringLiteral("复制翻译、相机数据和插件"),
    QStringLiteral("轮廓定位插件"),
    QStringLiteral("robocopy RuntimeEnv"),
    QStringLiteral("删除不发布的库"),
    QStringLiteral("repogen repository"),
    QStringLiteral("binarycreator online_installer"),
    QStringLiteral("binarycreator offline_install"),
};

// Stages whose size is counted before their work: the emptying and the copies.
const QStringList countedStages{
    QStringLiteral("清空打包文件夹"), QStringLiteral("复制安装模板"), QStringLiteral("复制程序文件"),
    QStringLiteral("复制翻译、相机数据和插件"), QStringLiteral("轮廓定位插件"),
};

// Only neighbouring repeats are merged. Reports of A, A, B, A give A, B, A, so a stage that comes
// back after another one shows up in a comparison with the expected order.
QStringList stagesIn(const QVector<JobProgress> &reports)
{
    QStringList stages;
    for (const JobProgress &report : reports) {
        if (stages.isEmpty() || stages.constLast() != report.stage)
            stages.append(report.stage);
    }
    return stages;
}

// Picks by name wherever the reports stand and keeps their order. The result is empty for a stage
// that never reported, so callers make sure of the stage before they use constLast().
QVector<JobProgress> reportsOf(const QVector<JobProgress> &reports, const QString &stage)
{
    QVector<JobProgress> ofStage;
    for (const JobProgress &report : reports) {
        if (report.stage == stage)
            ofStage.append(report);
    }
    return ofStage;
}

// Within a stage: once its size is known it stays, the amount never goes
// back, and the last figure is the whole.
QString knownFractionProblem(const QVector<JobProgress> &reports)
{
    // Minus one means that no known size has been seen yet, which leaves zero free to be a real
    // total.
    qint64 total = -1;
    qint64 done = 0;
    for (const JobProgress &report : reports) {
        // Reports without a size are accepted only ahead of the first one that has it, while the
        // work is still being counted.
        if (!report.isKnown()) {
            if (total >= 0)
                return QStringLiteral("%1: unknown again after %2").arg(report.stage).arg(total);
            continue;
        }
        if (total >= 0 && report.total != total)
            return QStringLiteral("%1: total %2 became %3").arg(report.stage).arg(total).arg(report.total);
        if (report.done < done)
            return QStringLiteral("%1: %2 went back to %3").arg(report.stage).arg(done).arg(report.done);
        // For example an unknown report, then 0, 20 and 38 of 38 pass; 39 of 38 stops here, and a
        // list that ends at 37 of 38 fails after the loop.
        if (report.done > report.total)
            return QStringLiteral("%1: %2 of %3").arg(report.stage).arg(report.done).arg(report.total);
        total = report.total;
        done = report.done;
    }
    // An empty list ends here as well, so constLast() below always has a report to name.
    if (total < 0)
        return QStringLiteral("never sized");
    if (done != total)
        return QStringLiteral("%1: ended at %2 of %3").arg(reports.constLast().stage).arg(done).arg(total);
    return QString();
}

// Waits by running the event loop, so queued signals and timers of the test's thread are handled
// between looks at the condition. The limit is four minutes; after it the condition is asked once
// more, and false lets the caller's QVERIFY fail instead of hanging.
template<typename Done>
bool waitUntil(Done done)
{
    QDeadlineTimer deadline(240000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

QByteArray bytesOf(int size, char fill)
{
    return QByteArray(size, fill);
}

} // namespace

// QTest runs the private slots in the order they are declared. The class has no fields, so each
// test sets up what it needs and none depends on another having run.
class JobProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void wholeRunReportsEveryStageInOrderAndCountedOnesWhole();
    void archivesAtOnceAreCountedAsTheyEnd();
    void uploadReportsTheBytesOfTheOutput();
    void amountIsReportedAtMostTenTimesASecond();
    void copyTellsEveryByteThatTheCountFound();
    void emptyingTellsEveryEntryThatTheCountFound();
};

// The staged files are spread by i % 7 over folders 0 to 6, and the number is added after the
// extension, so the 30 names all differ and the count of entries is exact.
void JobProgressTest::wholeRunReportsEveryStageInOrderAndCountedOnesWhole()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
    // A staging folder left by an earlier run, for the emptying to count.
    for (int i = 0; i < 30; ++i)
        FileTree::writeFile(sample.stagingFolder(), QStringLiteral("output/%1/file.txt").arg(i % 7) + QString::number(i));
    // Larger than a piece of a copy, so that a file reports more than once.
    sample.writeFile(QStringLiteral("source/translations/large_zh.qm"), bytesOf(20 * 1024 * 1024, 'q'));

    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));
    QVERIFY2(result.uploadReady(), qPrintable(run.logLines().join(QLatin1Char('\n'))));

    const QVector<JobProgress> &reports = run.progressReports;
    // Comparing the whole list first also proves that every stage has at least one report, which
    // the constLast() calls below rely on.
    QCOMPARE(stagesIn(reports), stagesOfAWholeRun);
    for (const QString &stage : stagesOfAWholeRun) {
        const QVector<JobProgress> ofStage = reportsOf(reports, stage);
        if (countedStages.contains(stage)) {
            const QString problem = knownFractionProblem(ofStage);
            QVERIFY2(problem.isEmpty(), qPrintable(stage + QStringLiteral(": ") + problem));
            // A stage reported as 0 of 0 would satisfy the helper, so a real size is asked for
            // separately.
            QVERIFY2(ofStage.constLast().total > 0, qPrintable(stage));
        } else {
            // The remaining stages must not claim a size at any point, not even in their last
            // report.
            for (const JobProgress &report : ofStage)
                QVERIFY2(!report.isKnown(), qPrintable(stage));
        }
    }
    // The emptying counts entries: 30 files in 7 folders and the folder above them.
    QCOMPARE(reportsOf(reports, QStringLiteral("清空打包文件夹")).constLast().total, qint64(38));
    // The large translation file alone is 20971520 bytes. A total above that shows that its bytes,
    // not just a number of files, went into this stage's size.
    const qint64 payloadTrees = reportsOf(reports, QStringLiteral("复制翻译、相机数据和插件")).constLast().total;
    QVERIFY2(payloadTrees > 20 * 1024 * 1024, qPrintable(QString::number(payloadTrees)));
}

// With a thread count of 2 the run is expected to have a stage of its own for the archives,
// directly before the repository is made. Its size is a number of archives, compared with the log
// lines that announce a compression.
void JobProgressTest::archivesAtOnceAreCountedAsTheyEnd()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.threads.count = QStringLiteral("2");
    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));
    QVERIFY2(result.uploadReady(), qPrintable(run.logLines().join(QLatin1Char('\n'))));

    const QStringList stages = stagesIn(run.progressReports);
    // indexOf gives -1 for a missing stage, so an absent archive stage does not match a repository
    // stage that follows other work.
    QVERIFY2(stages.indexOf(QStringLiteral("archivegen")) == stages.indexOf(QStringLiteral("repogen repository")) - 1,
             qPrintable(stages.join(QLatin1String(", "))));
    const QVector<JobProgress> archives = reportsOf(run.progressReports, QStringLiteral("archivegen"));
    const QString problem = knownFractionProblem(archives);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Every part of every package that is compressed, the runtime's too.
    QCOMPARE(archives.constLast().total, qint64(run.logLines().filter(QStringLiteral(" 开始压缩：")).size()));
    // Keeps the comparison above from holding merely because both sides found next to nothing.
    QVERIFY(archives.constLast().total >= 3);
}

void JobProgressTest::uploadReportsTheBytesOfTheOutput()
{
    QTemporaryDir root;
    const QString host = root.filePath(QStringLiteral("host"));
    QDir().mkpath(host + QStringLiteral("/download"));
    const QString output = root.filePath(QStringLiteral("staging/output"));
    FileTree::writeFile(output, QStringLiteral("offline_installer_V1.5.2.3.4.exe"), bytesOf(12 * 1024 * 1024, 'o'));
    FileTree::writeFile(output, QStringLiteral("online_installer_V1.5.2.3.4.exe"), bytesOf(3000, 'n'));
    // An index that names no archive: the check before the upload reads it.
    const QByteArray emptyIndex = "<Updates><!--" + bytesOf(500 - 26, 'u') + "--></Updates>";
    // The index is exactly 500 bytes: 13 before the filler, 474 of filler and 13 after it. The
    // expected total at the end counts on this.
    FileTree::writeFile(output, QStringLiteral("repository/Updates.xml"), emptyIndex);
    FileTree::writeFile(output, QStringLiteral("repository/Starlingcraft/1.0content.7z"), bytesOf(70000, 'c'));
    // Its 9999 bytes are left out of the expected total, so uploading or counting this file would
    // make the last comparison fail.
    FileTree::writeFile(output, QStringLiteral("no-dot-is-not-uploaded"), bytesOf(9999, 'x'));
    QVERIFY(recordCompleteRun(root.filePath(QStringLiteral("staging"))));

    FakeShareConnection connection(true);
    FakeCredentialStore credentials;
    UploadJob job(root.filePath(QStringLiteral("staging")), {localShareServer(host), QStringLiteral("publish/server"), {}},
                  connection, credentials);
    QVector<JobProgress> reports;
    // Both connections are made before start(), so that the first stage and an early end are not
    // missed.
    connect(&job, &Job::progress, [&reports](const JobProgress &report) { reports.append(report); });
    // Empty until the job ends, which keeps "still running" apart from every outcome, failures
    // included.
    std::optional<UploadOutcome> outcome;
    connect(&job, &UploadJob::finished, [&outcome](UploadOutcome ended) { outcome = ended; });
    job.start();
    QVERIFY(waitUntil([&outcome] { return outcome.has_value(); }));
    QCOMPARE(*outcome, UploadOutcome::Uploaded);

    QCOMPARE(stagesIn(reports), (QStringList{QStringLiteral("检查发布内容"), QStringLiteral("连接发布服务器"),
                                              QStringLiteral("上传")}));
    const QVector<JobProgress> upload = reportsOf(reports, QStringLiteral("上传"));
    const QString problem = knownFractionProblem(upload);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // 12582912 + 3000 + 500 + 70000 = 12656412 bytes.
    QCOMPARE(upload.constLast().total, qint64(12 * 1024 * 1024 + 3000 + 500 + 70000));
}

// A worker thread advances the queue far more often than reports may come, while this thread runs
// its event loop in waitUntil. The number of reports and the gaps between them are then checked
// against the queue's interval.
void JobProgressTest::amountIsReportedAtMostTenTimesASecond()
{
    ProgressQueue queue;
    QVector<JobProgress> reports;
    QElapsedTimer clock;
    QVector<qint64> times;
    // Connected without a context object, the lambda runs in whichever thread emits. The two lists
    // have no lock, so the test counts on reports not being emitted from two threads at once.
    connect(&queue, &ProgressQueue::progress, [&](const JobProgress &report) {
        reports.append(report);
        times.append(clock.elapsed());
    });
    constexpr qint64 total = 2000000;
    clock.start();
    std::atomic_bool done{false};
    // As a copy of many small files does: an advance every few microseconds
    // from a worker, for most of a second.
    QThread *const worker = QThread::create([&queue, &done] {
        queue.beginStage(QStringLiteral("复制"));
        queue.setStageTotal(total);
        QElapsedTimer spent;
        spent.start();
        qint64 advanced = 0;
        while (advanced < total) {
            // Single steps for 700 ms, then the rest in one jump. If 300000 were advanced by then,
            // the last step would be 1700000, so the sum always meets the total exactly, however
            // fast the machine is.
            const qint64 step = spent.elapsed() < 700 ? 1 : total - advanced;
            queue.advance(step);
            advanced += step;
            if (advanced % 64 == 0)
                QThread::usleep(1);
        }
        done = true;
    });
    worker->start();
    QVERIFY(waitUntil([&done] { return done.load(); }));
    // The flag is set inside the thread's function, so the thread may still be finishing when it
    // is seen. A QThread must not be deleted while it runs.
    worker->wait();
    delete worker;
    const qint64 elapsed = clock.elapsed();
    // Brings out the last amount if the interval was still holding it back; the comparison with
    // the full total needs it.
    queue.flush();

    QVERIFY(reports.size() >= 3);
    // A stage begins with nothing done and a total of -1, its size not being known yet.
    QCOMPARE(reports.first(), (JobProgress{QStringLiteral("复制"), 0, -1}));
    QCOMPARE(reports.constLast(), (JobProgress{QStringLiteral("复制"), total, total}));
    const QString problem = knownFractionProblem(reports);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The stage's beginning and its size come at once; then one figure per
    // interval, and the last at the flush.
    const qint64 allowed = elapsed / ProgressQueue::intervalMs + 4;
    // With an interval of 100 ms, a run of 750 ms would allow 7 + 4 = 11 reports. The 4 leaves
    // room for the beginning, the size, the flush and the part interval that the division drops.
    QVERIFY2(reports.size() <= allowed, qPrintable(QStringLiteral("%1 reports in %2 ms").arg(reports.size()).arg(elapsed)));
    // The gaps at either end are left out, since the beginning, the size and the flush do not wait
    // for the interval. The 5 ms allow for timer inaccuracy.
    for (int i = 3; i < times.size() - 1; ++i)
        QVERIFY2(times.at(i) - times.at(i - 1) >= ProgressQueue::intervalMs - 5,
                 qPrintable(QStringLiteral("%1 ms apart").arg(times.at(i) - times.at(i - 1))));
}

void JobProgressTest::copyTellsEveryByteThatTheCountFound()
{
    QTemporaryDir root;
    const QString source = root.filePath(QStringLiteral("source"));
    const QString target = root.filePath(QStringLiteral("target"));
    FileTree::writeFile(source, QStringLiteral("a.txt"), bytesOf(100, 'a'));
    FileTree::writeFile(source, QStringLiteral("big/large.bin"), bytesOf(19 * 1024 * 1024 + 7, 'b'));
    FileTree::writeFile(source, QStringLiteral("sub/c.dll"), bytesOf(4096, 'c'));
    FileTree::writeFile(source, QStringLiteral("sub/nodot"), bytesOf(50, 'n'));
    // Refused without overwrite: its bytes count as dealt with all the same.
    FileTree::writeFile(target, QStringLiteral("sub/c.dll"), bytesOf(1, 'x'));

    const QStringList patterns{QStringLiteral("*.*")};
    // The count must apply the same patterns as the copy. Here sub/nodot matches neither, so the
    // sum is 100 + 19922951 + 4096 = 19927147.
    const qint64 counted = treeBytes(source, patterns);
    QCOMPARE(counted, qint64(100 + 19 * 1024 * 1024 + 7 + 4096));

    CollectingLog log;
    qint64 told = 0;
    // Three files match, so one call for each would give 3; a fourth shows that a file was told in
    // parts.
    int calls = 0;
    const CopyReport report = copyDirectoryTree(source, target, patterns, false, log, {}, {}, [&](qint64 bytes) {
        told += bytes;
        ++calls;
    });
    QCOMPARE(report.filesCopied, 2);
    QCOMPARE(report.filesFailed, 1);
    QCOMPARE(told, counted);
    // The large file in pieces, not at its end only.
    QVERIFY2(calls >= 4, qPrintable(QString::number(calls)));
}

void JobProgressTest::emptyingTellsEveryEntryThatTheCountFound()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("staging"));
    FileTree::writeFile(folder, QStringLiteral("a.txt"));
    FileTree::writeFile(folder, QStringLiteral(".hidden/b.txt"));
    FileTree::writeFile(folder, QStringLiteral("one/two/three/c"));
    FileTree::writeFile(root.filePath(QStringLiteral("elsewhere")), QStringLiteral("kept.txt"));
    // A symbolic link here, a shortcut on Windows: one entry either way.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), folder + QStringLiteral("/link.lnk")));

    // Counted before the emptying, which removes the very entries it is compared with.
    const qint64 counted = entriesToEmpty(folder);
    // a.txt, .hidden, b.txt, one, two, three, c and the link, not what is behind it.
    QCOMPARE(counted, qint64(8));
    qint64 told = 0;
    QVERIFY(emptyDirectory(folder, QString(), [&told](qint64 entries) { told += entries; }).complete());
    QCOMPARE(told, counted);
    // The link itself had to go, but following it would have deleted this file outside the folder.
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("elsewhere/kept.txt"))));
}

// Creates a QCoreApplication, which gives waitUntil an event loop without needing a display. The
// moc output is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(JobProgressTest)
#include "tst_jobprogress.moc"
