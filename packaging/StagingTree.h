#pragma once

#include "packaging/PackagingContext.h"

// Empties the staging folder, copies the installer templates of the source
// tree into it and makes sure the payload folder exists.
StageEnd prepareStagingTree(PackagingContext &context);
