#pragma once

#include "jobs/JobProgress.h"
#include "jobs/StepChain.h"
#include "packaging/PackagingContext.h"
#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"
#include "support/CollectingLog.h"
#include "tools/Cancellation.h"
#include "tools/ToolGroup.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QVector>

class SampleRelease;

// A packaging run without a window: the job the window starts, with its
// lines collected, and values a test sets; or some of a run's steps on a
// context the test made.
class HeadlessRun
{
public:
    HeadlessRun();
    HeadlessRun(const HeadlessRun &) = delete;
    HeadlessRun &operator=(const HeadlessRun &) = delete;

    // The world of a run, with these members' values.
    PackagingWorld world() const;

    // A context for some steps of a run, reporting to the collecting log.
    PackagingContext contextFor(const PackagingInputs &inputs);

    // The form's values for a run on the sample.
    static PackagingInputs inputsFor(SampleRelease &sample);

    // Runs the whole job and returns once it has finished.
    PackagingResult package(const PackagingInputs &inputs);

    // Runs the steps the way the job does, and returns once they are over.
    void runSteps(QVector<JobStep> steps);

    // The log as the console shows it: a tool's output piece of several
    // lines counts as several.
    QStringList logLines() const;

    CollectingLog log;
    // What the job said of its progress, in the order it said it.
    QVector<JobProgress> progressReports;
    bool online = true;
    bool offline = true;
    QString pluginShareFolder;
    ToolLimits limits;
    // Requesting it stops the run as closing the window and answering yes does.
    Cancellation cancellation;
    InstallerCompression compression;
    // One part by default: the installer tools compress, as the tests of the
    // other steps expect; tests of the archives set more.
    InstallerThreads threads{QStringLiteral("installer/threads"), std::nullopt, 1};
    // None unless a test asks: the machine's own cache is never a fixture.
    QString archiveCacheFolder;
    qint64 archiveCacheBytes = qint64(1) << 30;
    QString releaseShareFolder;
    // Off by default: the stand-in repogen writes an Updates.xml that names
    // no archive at all, which is no release that holds its payload. Tests
    // with the real framework, and of the proof itself, turn it on.
    ReleaseProofOptions proof{QStringLiteral("installer/verify"), QStringLiteral("false"), QString(),
                              QStringLiteral("installer/bsdtar")};

private:
    ToolProcess m_process;
    ToolRunner m_tools;
    ToolGroup m_toolGroup;
};
