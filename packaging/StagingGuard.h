#pragma once

#include <QString>
#include <QStringList>

// What the staging folder's text means for a run that is about to empty it.
enum class StagingVerdict {
    Safe,    // may be emptied
    NotSet,  // no text: it would otherwise be taken as the working directory
    Unsafe,  // a root, one of the protected folders, a folder above one, inside the source tree or a share,
             // or a form of path the tool does not judge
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
    // The plug-in share folder and the release share folder: what they hold
    // is read by every run or is the live release, so the staging folder may
    // neither be one, hold one, nor lie inside one.
    QStringList shares = {};
    // Archives kept from earlier runs, which other runs read at the same
    // time: neither the staging folder, nor in it, nor around it.
    QString archiveCache = {};
};

// Which of the folders a run must never remove a refused staging folder
// meets, and how.
struct StagingRuling
{
    enum class Kind {
        None,           // no folder of the list: a root, or a form the tool does not judge
        SourceTree,
        ProductBuild,
        ProductInput,
        QtBinFolder,
        QtifwBinFolder,
        WorkingFolder,
        ProgramFolder,
        HomeFolder,
        Share,
        ArchiveCache,
    };
    enum class Relation {
        None,
        Is,       // the staging folder is the protected folder, by some name
        Holds,    // the protected folder lies somewhere inside the staging folder
        LiesIn,   // the staging folder lies inside the protected folder
    };

    StagingVerdict verdict = StagingVerdict::Unsafe;
    Kind kind = Kind::None;
    Relation relation = Relation::None;
    QString protectedFolder;  // as it was given
    bool isRoot = false;      // the staging folder is the root of a drive, a share or the file system
};

// Judges the staging folder before anything in it is removed. Every path is
// compared where it really leads (links, junctions and ".." resolved by the
// file system), without letter case on Windows, and also by what the file
// system says each folder is, so that a second name of a protected folder
// (a bind mount, a mounted folder, a short name) is recognised.
// The ruling names the first protected folder that made it unsafe.
StagingRuling ruleOnStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders);
StagingVerdict judgeStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders);
