#pragma once

#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"

// The whole packaging run after the tool check and the settings save: the
// preconditions, the staging tree, the version, the payload, the plug-ins
// and the installers.
PackagingResult runPackaging(const PackagingInputs &inputs, const PackagingWorld &world);
