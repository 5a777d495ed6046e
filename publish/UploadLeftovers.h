#pragma once

#include <QString>

class LogSink;

// Removes the temporary copies (".uploading") that uploads cut off by a
// kill, a lost connection or a power cut left below the share's release
// folder, each with a line; a folder of that name is not a copy and stays.
// Only an upload that holds the share's lease may do this: another upload's
// temporary copies would otherwise go from under it.
void removeUploadLeftovers(const QString &releaseFolder, LogSink &log);
