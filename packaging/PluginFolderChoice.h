#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One entry of the plug-in share's listing.
struct PluginFolderCandidate
{
    QString name;
    bool isFolder = true;
    QDateTime created;   // invalid when the file system cannot tell
    QDateTime modified;
};

// The index of the newest plug-in build, or -1 when no folder qualifies.
// Candidates are visited in listing order; a folder with a valid creation
// time is chosen when nothing is chosen yet or when it was modified strictly
// later than the current choice, so on equal times the earlier name stays.
int chooseNewestPluginFolder(const QVector<PluginFolderCandidate> &candidates);
