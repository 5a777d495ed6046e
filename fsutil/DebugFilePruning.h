#pragma once

class LogSink;
class QString;

// Whether a runtime library of this file name is left out of the installer:
// a debug build of PCL or VTK (case ignored), or one of the listed libraries
// (case significant).
bool isPrunedLibrary(const QString &fileName);

// Removes the pruned libraries directly inside folderPath (hidden files and
// sub-folders untouched), in name order, with a "remove <name>" line each.
void pruneDebugLibraries(const QString &folderPath, LogSink &log);
