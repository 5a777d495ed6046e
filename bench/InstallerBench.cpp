/*
 * Measures how long the packaging tool's installer stage takes under different orders, compression
 * levels and numbers of parts, and puts the results in the result table. A measurement first
 * unpacks the installer framework, then writes a staging tree and empties its output folder, and
 * only then runs the tool's own steps in a local event loop. timeInstallerTools() does that run
 * and returns times; measured() adds the sizes of what the run left in staging/output, so it has
 * to be called before the output is cleared again. The passes share one staging folder on disk,
 * which is why they run one after another and why their order matters. Problems become rows of the
 * table and do not stop the remaining passes.
 */
#include "InstallerBench.h"

#include "InstallerPayload.h"
#include "Measure.h"
#include "ResultTable.h"
#include "packaging/ContentKey.h"
#include "packaging/InstallerCompression.h"
#include "packaging/InstallerGeneration.h"
#include "packaging/PackagingContext.h"
#include "tools/LogSink.h"
#include "tools/ToolProcess.h"
#include "tools/Cancellation.h"
#include "tools/ProgressSink.h"
#include "tools/ToolRunner.h"
#include "Waiting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

// The same text goes into the packages' package.xml, into the packaging context and into the name
// of the offline installer that measured() looks for, so the three have to change together.
const QString versionString = QStringLiteral("V1.5.7");
// Relative to the staging folder. It is built from versionString during static initialisation,
// which follows the order of definition within a file, so it has to stay below it.
const QString offlineInstaller = QStringLiteral("output/offline_installer_") + versionString;

// Keeps only what tells that a tool did not do its work; the tools' own
// output is read and decoded as in the window, then dropped.
class FailureLog : public LogSink
{
public:
    void appendLine(const QString &text) override
    {
        // The match is on wording: " failed: " anywhere in the line, or one of three beginnings. A
        // message worded otherwise is dropped here and never reaches the table, so a new kind of
        // failure needs its own test in this condition.
        if (text.contains(QLatin1String(" failed: ")) || text.startsWith(QStringLiteral("安装包中"))
            || text.startsWith(QStringLiteral("无法读取")) || text.startsWith(QStringLiteral("没有找到")))
            failures.append(text);
    }

    // Read by timeInstallerTools() once the steps are over, and turned into one problem row per
    // entry.
    QStringList failures;
};

// When each stage of the run began, on the stage's own clock, so that the
// proof's share of the stage is measured in the same pass.
class StageClock : public ProgressSink
{
public:
    void beginStage(const QString &name) override
    {
        // The lock lets stages be announced on one thread while msIn() reads on another. The time
        // is taken while it is held, so the entries stay in order of time.
        const QMutexLocker lock(&m_mutex);
        m_begins.append({name, m_stopwatch.elapsedMs()});
    }
    void setStageTotal(qint64) override {}
    void advance(qint64) override {}

    // The time spent in the named stages, each up to the next stage's
    // beginning or to endMs.
    double msIn(const QStringList &stages, double endMs) const
    {
        // A stage lasts until the next entry, whatever that entry's name, and a name that occurs
        // twice counts twice. With A at 0, B at 400, A at 1000 and endMs 1500, asking for A gives
        // 400 + 500 = 900. Names that never began add nothing.
        const QMutexLocker lock(&m_mutex);
        double ms = 0;
        for (int i = 0; i < m_begins.size(); ++i) {
            if (stages.contains(m_begins.at(i).first))
                ms += (i + 1 < m_begins.size() ? m_begins.at(i + 1).second : endMs) - m_begins.at(i).second;
        }
        return ms;
    }

    // Needs no lock, as the stopwatch is started on construction and only read afterwards. It is
    // the same clock the beginnings are taken from, so its value can serve as endMs.
    double nowMs() const { return m_stopwatch.elapsedMs(); }

private:
    mutable QMutex m_mutex;
    Stopwatch m_stopwatch;
    QVector<QPair<QString, double>> m_begins;
};

void writeFile(const QString &path, const QByteArray &content)
{
    // The parent folders are made first because QFile creates the file but not the folders leading
    // to it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

qint64 bytesUnder(const QString &path)
{
    // A path that does not exist is no folder and has size 0, so a missing file or folder comes
    // back as 0. measured() relies on this to notice output that was not produced.
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    qint64 bytes = 0;
    // Hidden files have to be asked for, as the iterator leaves them out by default. Folders
    // themselves add nothing to the sum.
    QDirIterator files(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        bytes += files.fileInfo().size();
    }
    return bytes;
}

QString mebibytes(qint64 bytes)
{
    // The English locale keeps the table the same on every machine: 1572864 bytes give "1.5 MiB",
    // with a point whatever the user's own locale.
    return QLocale(QLocale::English).toString(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1)
        + QStringLiteral(" MiB");
}

} // namespace

InstallerBench::InstallerBench(const QString &workFolder, const QString &frameworkArchive, const BenchSizes &sizes,
                               ResultTable &table)
    : m_workFolder(workFolder)
    , m_archive(frameworkArchive)
    , m_sizes(sizes)
    , m_table(table)
{
}

QString InstallerBench::path(const QString &name) const
{
    return m_workFolder + QLatin1Char('/') + name;
}

void InstallerBench::run()
{
    // An empty folder means that frameworkBin() has already put the reason in the table, now or on
    // an earlier call, so nothing more is said here.
    const QString frameworkBin = this->frameworkBin();
    if (frameworkBin.isEmpty())
        return;
    QTextStream(stderr) << "bench: writing the installer payload\n";
    writeStagingTree(m_sizes.installerPayload);
    // Writes the payload out to disk before the first pass, so that its write-back does not
    // compete with the tools being timed.
    runCommand(QStringLiteral("sync"), {});

    const QString payload = m_sizes.installerPayload.describe();
    QTextStream(stderr) << "bench: installer stage, previous order\n";
    // The three passes work on the one staging tree written above, and only the output folder is
    // emptied between them. They therefore compress the same payload, and their times and sizes
    // can be set against each other.
    const StageRun previous = previousOrder(frameworkBin);
    QTextStream(stderr) << "bench: installer stage, current order\n";
    const StageRun current = currentOrder(frameworkBin, QString());
    QTextStream(stderr) << "bench: installer stage, current order at compression level 1\n";
    const StageRun fast = currentOrder(frameworkBin, QStringLiteral("1"));

    // The passes report milliseconds and the table shows seconds: 2500 becomes 2.5 s.
    const auto seconds = [](double ms) { return Figure{ms / 1000, QStringLiteral("s")}; };
    // A busy machine stretches the wall-clock times unevenly over a run this
    // long; the tools' processor time shows the work each order asks for.
    m_table.addComparison(
        QStringLiteral("installer stage, both installers, offline one from output/repository; %1").arg(payload),
        seconds(current.time.wallMs), QStringLiteral("offline one from -p packages"),
        seconds(previous.time.wallMs), 0.6);
    m_table.addComparison(QStringLiteral("the same, the tools' processor time"), seconds(current.time.toolsCpuMs),
                          QStringLiteral("offline one from -p packages"), seconds(previous.time.toolsCpuMs), 0.6);
    m_table.addComparison(QStringLiteral("installer stage, both installers, installer/compression=1; %1").arg(payload),
                          seconds(fast.time.wallMs), QStringLiteral("tools' default level"),
                          seconds(current.time.wallMs));
    m_table.addComparison(QStringLiteral("the same, the tools' processor time"), seconds(fast.time.toolsCpuMs),
                          QStringLiteral("tools' default level"), seconds(current.time.toolsCpuMs));
    m_table.addFigure(QStringLiteral("offline installer: from output/repository / from -p packages / level 1"),
                      QStringLiteral("%1 / %2 / %3")
                          .arg(mebibytes(current.offlineInstallerBytes), mebibytes(previous.offlineInstallerBytes),
                               mebibytes(fast.offlineInstallerBytes)));
    // Both repositories come from the current order and differ only in the compression level, so
    // this row shows what the faster level costs in size.
    m_table.addFigure(QStringLiteral("repository: tools' default level / level 1"),
                      QStringLiteral("%1 / %2").arg(mebibytes(current.repositoryBytes),
                                                    mebibytes(fast.repositoryBytes)));
}

QString InstallerBench::frameworkBin()
{
    // Either outcome is remembered: a found folder is returned again, and a failure returns the
    // still empty member. The archive is unpacked once at most per object, and a failure is
    // reported once even when both run() and runArchiveParts() are called.
    if (!m_frameworkBin.isEmpty() || m_frameworkMissing)
        return m_frameworkBin;
    // An absent archive is an expected situation, so it gives a plain row saying that the
    // measurement was skipped, not a problem.
    if (!QFileInfo(m_archive).isFile()) {
        m_frameworkMissing = true;
        m_table.addFigure(QStringLiteral("installer stage with the real installer framework"),
                          QStringLiteral("skipped: no %1").arg(m_archive));
        return QString();
    }
    const QString folder = path(QStringLiteral("qtifw"));
    QDir().mkpath(folder);
    // runCommand() returns no result. An archive that could not be unpacked shows itself in the
    // rename below, which then finds no binarycreator.
    runCommand(QStringLiteral("tar"), {QStringLiteral("-xJf"), m_archive, QStringLiteral("-C"), folder});
    const QString bin = folder + QStringLiteral("/bin");
    // The run starts the Windows name; the Linux build is the same tool.
    if (!QFile::rename(bin + QStringLiteral("/binarycreator"), bin + QStringLiteral("/binarycreator.exe"))) {
        m_table.addProblem(
            QStringLiteral("%1 holds no bin/binarycreator; installer stage not measured").arg(m_archive));
        m_frameworkMissing = true;
        return QString();
    }
    // Set only after the rename has worked, so a non-empty m_frameworkBin always means a folder
    // that is ready to use.
    m_frameworkBin = bin;
    return bin;
}

void InstallerBench::writeStagingTree(const InstallerPayloadShape &payload) const
{
    const QString staging = path(QStringLiteral("staging"));
    writeFile(staging + QStringLiteral("/config/config.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Installer>\n    <Name>Starlingcraft</Name>\n"
              "    <Version>1.5</Version>\n    <Title>Starlingcraft</Title>\n    <Publisher>Starlingcraft</Publisher>\n"
              "    <TargetDir>@HomeDir@/Starlingcraft</TargetDir>\n</Installer>\n");
    // Each name serves as the folder below packages and as the display name. release() looks for
    // archives under the same two names, so a change here has to be made there as well.
    for (const char *package : {"Starlingcraft", "RuntimeEnv"}) {
        writeFile(staging + QStringLiteral("/packages/%1/meta/package.xml").arg(QLatin1String(package)),
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Package>\n    <DisplayName>") + package
                      + "</DisplayName>\n    <Version>" + versionString.toUtf8()
                      + "</Version>\n    <ReleaseDate>2024-05-17</ReleaseDate>\n    <Default>true</Default>\n"
                        "</Package>\n");
    }
    // A payload of an earlier pass may be archives by now.
    const QString data = staging + QStringLiteral("/packages/Starlingcraft/data");
    // writeInstallerPayload() only adds or overwrites files. Without this removal, the files of a
    // larger shape written earlier would stay in the package and be compressed along with the new
    // ones.
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), data, staging + QStringLiteral("/payload-parts")});
    writeInstallerPayload(data, payload);
    // Gives the second package a minimal content. writeRelease() removes this data folder again
    // and puts a full runtime in its place.
    writeFile(staging + QStringLiteral("/packages/RuntimeEnv/data/RuntimeEnv/readme.txt"), "runtime\n");
}

// Builds the tool's packaging context from fixed values and the given choices, runs its installer
// steps to their end and returns the times. The staging tree must have been written and the output
// cleared beforehand, as nothing here does it. The time is returned even when steps failed; the
// failures then stand in the table beside it.
InstallerBench::StageTime InstallerBench::timeInstallerTools(const QString &frameworkBin, bool online,
                                                             bool offline, const QString &compression, int parts,
                                                             const QString &cache, bool proved)
{
    FailureLog log;
    ToolProcess process(log);
    ToolRunner tools(process, log);
    PackagingWorld world;
    world.online = online;
    world.offline = offline;
    world.today = QDate(2024, 5, 17);
    // An empty text becomes nullopt, a setting that is absent, and not a setting whose value is
    // empty.
    world.compression = InstallerCompression{QStringLiteral("installer/compression"),
                                             compression.isEmpty() ? std::nullopt : std::optional<QString>(compression)};
    world.threads = InstallerThreads{QStringLiteral("installer/threads"), QString::number(parts),
                                     QThread::idealThreadCount()};
    world.archiveCacheFolder = cache;
    // 64 GiB. The cast comes before the shift because 64 << 30 is 2^36, which does not fit a
    // 32-bit int.
    world.archiveCacheBytes = qint64(64) << 30;
    world.proof = ReleaseProofOptions{QStringLiteral("installer/verify"),
                                      proved ? QStringLiteral("true") : QStringLiteral("false"), QString(),
                                      QStringLiteral("installer/bsdtar")};
    const QString staging = path(QStringLiteral("staging"));
    // Only the staging folder and the framework's folder matter to the
    // installer tools; the other paths are there because a run has them.
    const PackagingInputs inputs{QString(), frameworkBin, staging,
                                 staging + QStringLiteral("/product/Starlingcraft.exe"),
                                 staging + QStringLiteral("/source/KORPA.pro")};
    // The context, the tool group and the chain all take a cancellation, and nothing in this
    // function ever triggers this one. It is declared before them so that it outlives them.
    Cancellation neverStopped;
    StageClock clock;
    PackagingContext context(inputs, world, log, &neverStopped, &clock);
    context.versionString = versionString;
    ToolGroup toolGroup(log, &neverStopped);
    StepChain chain(tools, toolGroup, neverStopped);
    bool over = false;
    // Connected before the chain starts, so that a chain finishing within run() itself is noticed
    // too. The lambda writes to a local variable, which is sound because the function does not go
    // on until that variable is set.
    QObject::connect(&chain, &StepChain::finished, [&over] { over = true; });

    // The counter covers all children that have ended so far, including the earlier tar, rm and
    // sync commands, so only a difference tells about this pass: 1200 before and 9200 after make
    // 8000 ms.
    const double cpuBefore = finishedChildrenCpuMs();
    const Stopwatch stopwatch;
    chain.run(installerToolSteps(context));
    // The steps report back through the event loop, so events have to be handled here until the
    // chain has finished.
    runEventsUntil([&over] { return over; });
    // Values in braces are evaluated from left to right, so the wall-clock time is read first and
    // the later calls do not add to it. The two names must equal the stage names the steps
    // announce; a name that does not occur leaves proofMs without its share.
    const StageTime time{stopwatch.elapsedMs(), finishedChildrenCpuMs() - cpuBefore,
                         clock.msIn({QStringLiteral("记录安装内容"), QStringLiteral("校验安装包")}, clock.nowMs())};
    for (const QString &failure : log.failures)
        m_table.addProblem(QStringLiteral("installer stage: %1").arg(failure));
    return time;
}

void InstallerBench::clearOutput() const
{
    const QString output = path(QStringLiteral("staging/output"));
    // The folder is removed whole and made anew, so no file of an earlier pass can be taken for a
    // result of the next one. The sync then keeps pending disk work out of the time that follows.
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), output});
    QDir().mkpath(output);
    runCommand(QStringLiteral("sync"), {});
}

InstallerBench::StageRun InstallerBench::measured(StageTime time) const
{
    StageRun run;
    run.time = time;
    run.offlineInstallerBytes = bytesUnder(path(QStringLiteral("staging/") + offlineInstaller));
    run.repositoryBytes = bytesUnder(path(QStringLiteral("staging/output/repository")));
    // Catches a stage that ended without its results, where a short time would otherwise look like
    // a good one. The run is still returned, with the size 0 in it.
    if (run.offlineInstallerBytes == 0 || run.repositoryBytes == 0)
        m_table.addProblem(QStringLiteral("installer stage: the offline installer or the repository is missing"));
    return run;
}

// Both installers in the earlier order: repogen and the online installer,
// then the offline installer compressing the packages once more. Each pass
// is the tool's own unit with one box ticked.
InstallerBench::StageRun InstallerBench::previousOrder(const QString &frameworkBin)
{
    // The output is cleared once for both passes. Clearing it between them would remove the
    // repository of the online pass, which measured() needs next to the offline installer of the
    // second.
    clearOutput();
    const StageTime online = timeInstallerTools(frameworkBin, true, false, QString());
    const StageTime offline = timeInstallerTools(frameworkBin, false, true, QString());
    // The two passes stand for one stage, so their times are added: 40000 and 25000 ms count as
    // 65000. proofMs is not given and stays 0, as neither pass is proved.
    return measured({online.wallMs + offline.wallMs, online.toolsCpuMs + offline.toolsCpuMs});
}

InstallerBench::StageRun InstallerBench::currentOrder(const QString &frameworkBin, const QString &compression)
{
    clearOutput();
    // Both installers are asked for in a single pass, which is what sets this order apart from
    // previousOrder().
    return measured(timeInstallerTools(frameworkBin, true, true, compression));
}

void InstallerBench::writeRelease(int executableBuild) const
{
    // Has to come first: it removes the product's data folder, and the executable written further
    // down would go with it.
    writeStagingTree(m_sizes.archivePayload);
    const QString staging = path(QStringLiteral("staging"));
    const QString runtime = staging + QStringLiteral("/packages/RuntimeEnv/data");
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), runtime});
    writeInstallerPayload(runtime + QStringLiteral("/RuntimeEnv"), m_sizes.archiveRuntime);
    // The build number changes the bytes of this one file only. The rest of the release is the
    // same on every call, which is what lets a second release find its other content in the cache.
    writeBuiltExecutable(staging + QStringLiteral("/packages/Starlingcraft/data/Starlingcraft.exe"),
                         m_sizes.productExecutableBytes, executableBuild);
    // Last, because its sync also writes the new packages out to disk before the pass is timed.
    clearOutput();
}

InstallerBench::StageRun InstallerBench::release(const QString &frameworkBin, int parts, const QString &cache,
                                                 int executableBuild, const QString &what)
{
    QTextStream(stderr) << "bench: writing the release, executable build " << executableBuild << "\n";
    writeRelease(executableBuild);
    QTextStream(stderr) << "bench: installer stage, " << what << "\n";
    // Always both installers, at the tools' default level and with the proof switched on, so
    // proofMs is filled for releases only.
    StageRun run = measured(timeInstallerTools(frameworkBin, true, true, QString(), parts, cache, true));
    for (const char *package : {"Starlingcraft", "RuntimeEnv"}) {
        const QString data = path(QStringLiteral("staging/packages/%1/data").arg(QLatin1String(package)));
        // With more than one part, the packages' data folders should hold archives after the
        // stage. Finding none means that the parts were not used, and the time would not show what
        // the row claims. With one part nothing is expected.
        const QStringList archives = QDir(data).entryList({QStringLiteral("*-*.7z")}, QDir::Files);
        if (parts > 1 && archives.isEmpty())
            m_table.addProblem(QStringLiteral("installer stage in %1 parts left no archives in %2").arg(parts).arg(data));
    }
    return run;
}

double InstallerBench::keyMs(int executableBuild)
{
    // Writes the files afresh, because after a stage in parts the data folders hold archives in
    // place of the files to be read.
    writeRelease(executableBuild);
    QStringList files;
    qint64 bytes = 0;
    const QString packages = path(QStringLiteral("staging/packages"));
    QDirIterator found(packages, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        found.next();
        // Only the packages' data counts; the package.xml files under meta are left out.
        if (found.filePath().contains(QLatin1String("/data/"))) {
            files.append(QDir(packages).relativeFilePath(found.filePath()));
            bytes += found.fileInfo().size();
        }
    }
    runCommand(QStringLiteral("sync"), {});
    // The list of files is complete by now, so the time covers reading and hashing and not the
    // walk through the folders.
    const Stopwatch stopwatch;
    const std::optional<FileIdentities> identities = identifyFiles(packages, files, {});
    // The identities are used only if they could be computed. Otherwise the key stays empty, which
    // is reported below.
    const QByteArray key = identities ? contentKey(files, {}, *identities) : QByteArray();
    const double ms = stopwatch.elapsedMs();
    if (key.isEmpty() || bytes == 0)
        m_table.addProblem(QStringLiteral("the keys of the release could not be computed"));
    return ms;
}

void InstallerBench::runArchiveParts()
{
    const QString frameworkBin = this->frameworkBin();
    if (frameworkBin.isEmpty())
        return;
    const QString cache = path(QStringLiteral("archive-cache"));
    // The cache must be empty at the start. Archives left by an earlier run would otherwise spare
    // the first release its compression.
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), cache});

    // The order is part of the measurement. This pass uses no cache, the second fills it, and the
    // third reuses it with executable build 2. The first two share build 1, so they compress the
    // same bytes.
    const StageRun oneCore = release(frameworkBin, 1, QString(), 1, QStringLiteral("first release, one core"));
    const StageRun first = release(frameworkBin, 2, cache, 1, QStringLiteral("first release, 2 parts at once"));
    const StageRun next = release(frameworkBin, 2, cache, 2, QStringLiteral("next release, only the executable rebuilt"));
    // Build 1 again, so that the keys cover the same bytes as the one-core pass they are compared
    // with.
    const double keys = keyMs(1);

    const QString payload = QStringLiteral("product %1 + %2 executable; runtime %3")
                                .arg(m_sizes.archivePayload.describe(), mebibytes(m_sizes.productExecutableBytes),
                                     m_sizes.archiveRuntime.describe());
    const auto seconds = [](double ms) { return Figure{ms / 1000, QStringLiteral("s")}; };
    m_table.addComparison(QStringLiteral("installer stage, first release, every package in 2 parts at once; %1").arg(payload),
                          seconds(first.time.wallMs), QStringLiteral("installer/threads=1, the tools compress"),
                          seconds(oneCore.time.wallMs), 0.65);
    m_table.addComparison(QStringLiteral("the same, the tools' processor time"), seconds(first.time.toolsCpuMs),
                          QStringLiteral("installer/threads=1"), seconds(oneCore.time.toolsCpuMs));
    m_table.addComparison(QStringLiteral("installer stage, next release, only the executable rebuilt, 2 parts, cache kept"),
                          seconds(next.time.wallMs), QStringLiteral("the first release in 2 parts"),
                          seconds(first.time.wallMs), 0.25);
    // What the keys cost against what they save: compressing the same
    // bytes on one core, the tools' processor time.
    m_table.addComparison(QStringLiteral("the keys of every file of the release (read and SHA-256)"), seconds(keys),
                          QStringLiteral("compressing them, the tools' processor time at threads=1"),
                          seconds(oneCore.time.toolsCpuMs), 0.10);
    // What proving the release adds: the payload's manifest and every
    // archive of the repository read back, against the rest of the stage.
    m_table.addComparison(QStringLiteral("proving the first release (manifest, archives read back), 2 parts"),
                          seconds(first.time.proofMs), QStringLiteral("the rest of the stage"),
                          seconds(first.time.wallMs - first.time.proofMs), 0.15);
    m_table.addFigure(QStringLiteral("repository, installer/threads=1 / 2 parts / next release"),
                      QStringLiteral("%1 / %2 / %3")
                          .arg(mebibytes(oneCore.repositoryBytes), mebibytes(first.repositoryBytes),
                               mebibytes(next.repositoryBytes)));
}
