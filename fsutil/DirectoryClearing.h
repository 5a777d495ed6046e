#pragma once

#include <QString>

#include <functional>

// What emptying a folder left behind.
struct ClearingReport
{
    int entriesLeft = 0;  // files, links and folders inside that are still there

    bool complete() const { return entriesLeft == 0; }
};

// Removes everything inside dirPath, hidden, system and read-only entries
// included (the read-only mark of an entry inside is cleared first), and
// keeps the folder itself. A link to a folder is removed as a link; what
// lies behind it is never touched. An entry that cannot be removed stays,
// and so do the folders above it; each of them counts as left. A missing
// folder is not created and counts as emptied.
//
// Emptying stays on the folder's own file system: a folder where another
// file system, or a second name of another folder, is mounted (on Windows a
// junction or a mounted volume) is left whole and counts as left. An entry
// named keptName directly inside the folder is left and not counted.
// entriesRemoved, when given, hears of every entry gone, one at a time (see
// entriesToEmpty).
ClearingReport emptyDirectory(const QString &dirPath, const QString &keptName = QString(),
                              const std::function<void(qint64)> &entriesRemoved = {});
