#pragma once

#include "packaging/PackagingContext.h"

// Copies and prunes the runtime environment, then builds the online
// repository and installer and the offline installer as the operator chose.
// Never ends the run; failed tools are remembered in the context.
StageEnd generateInstallers(PackagingContext &context);
