#pragma once

#include "fsutil/FilePaths.h"
#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"

#include <QStringList>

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
    QStringList failedSteps;      // names of tools that did not succeed
    FocusTarget focus = FocusTarget::None;

    LogSink &log() const { return world.log; }
    void processEvents() const;
};

// How a stage hands over: the run goes on, or it ends here.
enum class StageEnd { GoOn, EndRun };
