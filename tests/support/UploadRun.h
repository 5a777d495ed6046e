#pragma once

#include "publish/ReleaseUpload.h"

class CollectingLog;
class CredentialStore;
class FakeShareConnection;

// Runs the upload job the window starts, with the connection and the
// credential store a test gives, collects its lines (the connection's calls
// among them, in order, when it writes them) and returns once it has
// finished.
UploadOutcome runUpload(const QString &stagingFolder, const ReleaseShare &share, FakeShareConnection &connection,
                        CredentialStore &credentials, CollectingLog &log);
