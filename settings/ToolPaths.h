#pragma once

#include <QString>

// A tool folder as the operator gave it (in the window, in settings.ini or
// on the command line), as the tools are looked for and started: absolute,
// a relative folder taken from the working folder, with forward slashes and
// no separator at the end. Backslashes are accepted, and an empty folder
// names the working folder.
QString toolFolder(const QString &folderText);

// The path of a tool inside such a folder.
QString toolPathInFolder(const QString &folderText, const QString &fileName);

// The archive reader to start: the system's when none is configured, a
// bare name as it is (the search path finds it), any other path as a tool
// folder is taken.
QString archiveReaderProgram(const QString &configured);
