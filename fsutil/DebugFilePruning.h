#pragma once

#include <QStringList>

class LogSink;
class QString;

// Whether a runtime library of this file name is left out of the installer:
// a debug build of PCL or VTK (case ignored), or one of the listed libraries
// (case significant).
bool isPrunedLibrary(const QString &fileName);

// Removes the pruned libraries directly inside folderPath (hidden files and
// sub-folders untouched), in name order, with a line each: "remove <name>"
// once the file is gone, "remove <name> failed" when it is still there.
// A read-only mark does not keep a library: the folder is the run's own.
// Returns the names that could not be removed.
QStringList pruneDebugLibraries(const QString &folderPath, LogSink &log);
