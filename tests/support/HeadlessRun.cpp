/*
 * Runs packaging work to its end inside a test. The public members are the settings: world()
 * copies them at the moment of the call, so they must be set before a run starts. Both package()
 * and runSteps() connect to the finished signal, start the work and then spin the event loop until
 * it arrives. The log and the cancellation are shared by the job, the tools and the contexts.
 */
#include "support/HeadlessRun.h"

#include "settings/AppSettings.h"

#include "packaging/PackagingJob.h"
#include "support/SampleRelease.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

// Long enough for any run of the stand-in tools on a loaded machine.
constexpr int longestRunMs = 240000;

template<typename Done>
void waitUntil(Done done)
{
    QDeadlineTimer deadline(longestRunMs);
    // qWait keeps handling events between checks; a plain sleep would hold back the signals that
    // make done() true.
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    if (!done())
        QTest::qFail("the run did not end in time", __FILE__, __LINE__);
}

} // namespace

// The log and cancellation are declared ahead of the private members, so they exist before the
// tools take them and outlive them.
HeadlessRun::HeadlessRun()
    : m_process(log)
    , m_tools(m_process, log, &cancellation)
    , m_toolGroup(log, &cancellation)
{
}

PackagingWorld HeadlessRun::world() const
{
    PackagingWorld world;
    world.online = online;
    world.offline = offline;
    // A fixed day keeps anything derived from the date the same on each run.
    world.today = QDate(2024, 5, 17);
    world.pluginShareFolder = pluginShareFolder;
    world.pluginServerKey = pluginServerKey();
    world.limits = limits;
    world.host = hostFoldersOfThisProcess();
    world.compression = compression;
    world.threads = threads;
    world.releaseShareFolder = releaseShareFolder;
    world.archiveCacheFolder = archiveCacheFolder;
    world.archiveCacheBytes = archiveCacheBytes;
    world.proof = proof;
    return world;
}

PackagingContext HeadlessRun::contextFor(const PackagingInputs &inputs)
{
    return PackagingContext(inputs, world(), log, &cancellation);
}

PackagingInputs HeadlessRun::inputsFor(SampleRelease &sample)
{
    return PackagingInputs{sample.tools().qtBinFolder(), sample.tools().qtifwBinFolder(), sample.stagingFolder(),
                           sample.productExecutable(), sample.projectFile()};
}

PackagingResult HeadlessRun::package(const PackagingInputs &inputs)
{
    PackagingJob job(inputs, world());
    QObject::connect(&job, &Job::line, [this](const QString &text) { log.appendLine(text); });
    QObject::connect(&job, &Job::progress, [this](const JobProgress &report) { progressReports.append(report); });
    // Connected before start(), so a request made during the run reaches the job.
    QObject::connect(&cancellation, &Cancellation::requested, &job, &Job::cancel);
    std::optional<PackagingResult> result;
    QObject::connect(&job, &PackagingJob::finished, [&result](const PackagingResult &ended) { result = ended; });
    job.start();
    waitUntil([&result] { return result.has_value(); });
    // After a time-out there is no result; a default one is returned and the test is already
    // marked failed.
    return result.value_or(PackagingResult{});
}

void HeadlessRun::runSteps(QVector<JobStep> steps)
{
    StepChain chain(m_tools, m_toolGroup, cancellation);
    bool over = false;
    // The chain's outcome flag is ignored here; the wait just needs to know that it ended.
    QObject::connect(&chain, &StepChain::finished, [&over](bool) { over = true; });
    chain.run(std::move(steps));
    waitUntil([&over] { return over; });
}

QStringList HeadlessRun::logLines() const
{
    // Joining first splits multi-line pieces too: "a\nb" and "c" give three lines. The empty case
    // is separate because splitting an empty string yields one empty entry.
    const QString text = log.lines.join(QLatin1Char('\n'));
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
