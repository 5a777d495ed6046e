#pragma once

#include "packaging/PackagingContext.h"

// Asks the source tree for its version, forms the version string and stamps
// it with today's date into the product package's package.xml.
StageEnd stampVersion(PackagingContext &context);
