#pragma once

#include <QString>

// The path of a tool inside a folder as the operator typed it: backslashes
// and a trailing separator are accepted, and an empty folder names the
// working directory.
QString toolPathInFolder(const QString &folderText, const QString &fileName);
