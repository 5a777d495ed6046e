#pragma once

#include "packaging/PackagingContext.h"
#include "packaging/ReleaseRecord.h"

// Asks git which commit the source tree is at, for the release record; a
// tree git cannot tell about is recorded without one.
JobStep sourceCommitStep(PackagingContext &context);

// The last step of a run that went through all its stages: reads every file
// of output/ for its size and SHA-256 and, when every step succeeded,
// writes the release record into the staging folder. A file that cannot be
// read, or a record that cannot be written, is a failed step, so that the
// run does not claim a release it cannot vouch for. With
// context.describeEveryEnding the output of a run with failed steps is
// listed too, for its report.
StageEnd recordOutput(PackagingContext &context);

// The record of the run as far as it went, ending as given.
ReleaseRecord recordOfRun(const PackagingContext &context, RunEnding ending, const QDateTime &finished);

// The line a run ends with: "打包完成,可上传至服务器", "打包未完成，失败的步骤：…"
// or "打包已取消"; none for a run that a check or a stage stopped, which
// has already said why.
QString runEndingLine(RunEnding ending, const QStringList &failedSteps);
