#pragma once

#include <QString>

// Leaves in the staging folder the release record a run that completed
// would have written for its output as it stands now, so that a test can
// upload an output it made by hand. Returns false when it could not.
bool recordCompleteRun(const QString &stagingFolder);
