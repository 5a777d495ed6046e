#pragma once

#include "packaging/PackagingContext.h"

#include <QVector>

// The steps that compress the product's payload into several archives at
// once, one archivegen of the installer framework per part, before repogen
// or binarycreator -p packages would compress it on one core: both take
// ready archives in a package's data folder as they are. They run only
// when one of those tools is to run and more than one part is asked for.
// Should anything of it fail, the payload goes back to how it was and the
// installer tools compress it themselves, as they did before; none of
// these steps fails the run by itself.
QVector<JobStep> payloadArchiveSteps(PackagingContext &context);

// After repogen: writes beside each component's archives in the repository
// the key of the content they hold (see ComponentKeyFile.h).
JobStep componentKeyStep(PackagingContext &context);
