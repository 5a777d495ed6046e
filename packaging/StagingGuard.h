#pragma once

#include <QString>

// Whether the staging folder may be emptied: it must not be a file-system
// root, nor the source tree or the product folder, nor a folder that holds
// either of them. Paths are compared absolute and cleaned (without letter
// case on Windows).
bool isStagingFolderSafe(const QString &stagingFolder, const QString &sourceTree,
                         const QString &productFolder);
