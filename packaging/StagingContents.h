#pragma once

#include "packaging/StagingLayout.h"

#include <QString>
#include <QStringList>

// What a staging folder holds before a run empties it: whether it looks
// like the tree an earlier run left, and if not, what would be lost.
struct StagingContents
{
    bool exists = false;
    bool leftByARun = false;  // the release record, the lock, or config and packages, or output
    int entryCount = 0;       // entries directly inside the folder
    QStringList firstEntries; // a few of their names, in name order, folders with a "/"

    // Only a folder with nothing in it, or one a run made, may be emptied
    // without the operator's word.
    bool mayBeEmptied() const { return entryCount == 0 || leftByARun; }
};

// Looks into the staging folder; at most `named` names are kept.
StagingContents inspectStagingContents(const StagingLayout &layout, int named = 5);
