#pragma once

#include <QStringList>

// What an upload takes from a folder: its non-hidden sub-folders, and the
// files in them whose names match the patterns (case ignored). Paths are
// relative to the folder, joined with "/"; a folder comes before the folders
// below it, and a folder's files come before those of its sub-folders, each
// in name order with letter case ignored.
struct UploadTree
{
    QStringList folders;
    QStringList files;
    QStringList unreadableFolders;  // folders whose files could not be listed
};

// Lists the tree before anything is uploaded, so that the upload can choose
// its order. Links to folders are followed, except one that leads back to a
// folder on the way down, which would list without end. A missing folder
// gives an empty tree.
UploadTree listUploadTree(const QString &sourceDir, const QStringList &patterns);
