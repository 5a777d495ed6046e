#pragma once

#include "packaging/PackagingContext.h"

#include <QVector>

// The step that records the payload of every package (each file's path,
// size and SHA-256) before anything compresses it.
JobStep payloadManifestStep(PackagingContext &context);

// The steps that prove a release after its installers are built: every data
// archive the repository's Updates.xml names is unpacked by an archive
// reader of its own (libarchive's bsdtar), a few at once, and each file in
// them compared with the payload recorded before. A missing file, an
// extra one, one with other bytes or an archive that cannot be read is a
// failed step, so the release is never recorded complete. An offline
// installer built from the packages rather than from that repository can
// only be weighed, and says so.
QVector<JobStep> releaseProofSteps(PackagingContext &context);
