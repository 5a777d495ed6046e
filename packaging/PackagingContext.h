#pragma once

#include "fsutil/FilePaths.h"
#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"

#include <QStringList>

struct CopyReport;

// What the stages of one run share. Paths are derived once, at the start,
// so that fields changed during the run affect only the next one.
struct PackagingContext
{
    PackagingContext(const PackagingInputs &inputs, const PackagingWorld &world);

    const PackagingInputs inputs;
    const PackagingWorld &world;

    const QString productFolder;  // absolute folder of the product executable
    const QString sourceTree;     // absolute folder of the project file
    const QString payloadFolder;  // packages/Starlingcraft/data, absolute
    const QString metaFolder;     // packages/Starlingcraft/meta

    QString versionString;
    QStringList failedSteps;      // names of the steps that did not succeed, in run order
    FocusTarget focus = FocusTarget::None;

    LogSink &log() const { return world.log; }
    void processEvents() const;

    // The operator has stopped the run: no further step may start.
    bool cancelled() const;

    // A tree copy of the run, with the events of each folder processed and a
    // stop at the next folder once the run is cancelled; every file or
    // folder that did not arrive becomes a failed step.
    void copyTree(const QString &source, const QString &target, const QStringList &patterns, bool overwrite);

    // Names the failures of one tree copy as failed steps, "copy <path below
    // the source>", the first ten of them and then how many there were.
    void recordCopyFailures(const CopyReport &report);
};

// How a stage hands over: the run goes on, or it ends here.
enum class StageEnd { GoOn, EndRun };
