#pragma once

#include "packaging/PackagingContext.h"

// The run needs a product executable, a project file and a staging folder
// that can be emptied without harm.
StageEnd checkPreconditions(PackagingContext &context);
