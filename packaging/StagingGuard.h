#pragma once

#include <QString>

// What the staging folder's text means for a run that is about to empty it.
enum class StagingVerdict {
    Safe,    // may be emptied
    NotSet,  // no text: it would otherwise be taken as the working directory
    Unsafe,  // a file-system root, the source tree, the product folder, or above either
};

// Judges the staging folder before anything in it is removed. Paths are
// compared absolute and cleaned (a relative one against the working
// directory), without letter case on Windows; links are not resolved.
StagingVerdict judgeStagingFolder(const QString &stagingFolder, const QString &sourceTree,
                                  const QString &productFolder);
