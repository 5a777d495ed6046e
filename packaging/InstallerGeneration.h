#pragma once

#include "packaging/PackagingContext.h"

#include <QVector>

// The steps that copy and prune the runtime environment and then build, as
// the operator chose, the online repository and installer and the offline
// installer in the staging folder's output. None of them ends the run;
// failed tools are remembered in the context.
QVector<JobStep> installerSteps(PackagingContext &context);

// Only the installer tools, the payload's archives before them and the
// proof of what they built after them, for an output folder that exists
// already.
QVector<JobStep> installerToolSteps(PackagingContext &context);
