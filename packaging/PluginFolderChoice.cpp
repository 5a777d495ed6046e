/*
 * Finds the newest build in one pass, keeping the best index so far; a valid creation time only
 * admits a folder, while modification times decide between them.
 */
#include "packaging/PluginFolderChoice.h"

int chooseNewestPluginFolder(const QVector<PluginFolderCandidate> &candidates)
{
    int chosen = -1;
    QDateTime chosenModified;
    for (int i = 0; i < candidates.size(); ++i) {
        const PluginFolderCandidate &candidate = candidates.at(i);
        if (!candidate.isFolder || !candidate.created.isValid())
            continue;
        if (chosen < 0 || chosenModified < candidate.modified) {
            chosen = i;
            chosenModified = candidate.modified;
        }
    }
    return chosen;
}
