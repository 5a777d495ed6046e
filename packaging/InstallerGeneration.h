#pragma once

#include "packaging/PackagingContext.h"

// Copies and prunes the runtime environment, then runs the installer tools.
// Never ends the run; failed tools are remembered in the context.
StageEnd generateInstallers(PackagingContext &context);

// Builds, as the operator chose, the online repository and installer and the
// offline installer in the staging folder's output, which must exist.
void runInstallerTools(PackagingContext &context);
