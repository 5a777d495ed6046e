#pragma once

class QString;

// Removes everything inside dirPath, hidden and system entries included, and
// keeps the folder itself. A link to a folder is removed as a link; what lies
// behind it is never touched. An entry that cannot be removed stays, and so
// do the folders above it. A missing folder is not created.
void emptyDirectory(const QString &dirPath);
