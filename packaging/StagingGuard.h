#pragma once

#include <QString>
#include <QStringList>

// What the staging folder's text means for a run that is about to empty it.
enum class StagingVerdict {
    Safe,    // may be emptied
    NotSet,  // no text: it would otherwise be taken as the working directory
    Unsafe,  // a root, one of the protected folders, a folder above one, or inside the source tree
};

// The folders whose files a run must never remove. Empty texts protect
// nothing; relative ones are taken from the working folder.
struct ProtectedFolders
{
    QString sourceTree;     // the folder of the project file; nor may the staging folder lie inside it
    QString productBuild;   // two levels above the product executable's folder
    QStringList productInputs;  // the folders of the build the payload is read from
    QString qtBinFolder;
    QString qtifwBinFolder;
    QString workingFolder;  // holds settings.ini
    QString programFolder;  // holds the running program
    QString homeFolder;
};

// Judges the staging folder before anything in it is removed. Every path is
// compared where it really leads (links, junctions and ".." resolved by the
// file system), without letter case on Windows.
StagingVerdict judgeStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders);
