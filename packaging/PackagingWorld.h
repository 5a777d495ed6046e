#pragma once

#include "packaging/InstallerCompression.h"
#include "packaging/StagingContents.h"
#include "packaging/ReleaseProofOptions.h"
#include "packaging/ToolLimits.h"

#include <QDate>
#include <QString>

#include <optional>

// Which control the operator should look at after a run that stopped early.
enum class FocusTarget { None, ProductPicker, ProjectPicker, StagingPicker };

// Folders of the machine the staging folder must never be, nor hold,
// besides those the form names.
struct HostFolders
{
    QString working;  // holds settings.ini; relative paths start here
    QString program;  // holds the running program
    QString home;     // the operator's home folder
};

// The working folder, the program's folder and the home folder of the
// process this runs in.
HostFolders hostFoldersOfThisProcess();

// What a run takes from the world around it besides the form's paths, as it
// stood when the run started: a run never reads the window again.
struct PackagingWorld
{
    bool online = true;   // the repository and the online installer
    bool offline = true;  // the offline installer
    QDate today;
    QString pluginShareFolder;  // empty when no plug-in server is configured
    QString releaseShareFolder;  // the repository folder uploads go to; empty when no release server is configured
    QString pluginServerKey;     // where the operator sets the plug-in server, named when it is missing
    // The operator has said that a staging folder with files no run left
    // may be emptied all the same.
    bool emptyUnrecognisedStaging = false;
    ToolLimits limits;
    HostFolders host;
    // The level the site asks of the installer tools; none: their default.
    InstallerCompression compression = {};
    // How many archives of the payload are made at once; with nothing set
    // and one core (the default here), none: the installer tools compress.
    InstallerThreads threads = {};
    // Where archives of earlier runs are kept and how much they may take;
    // no folder: every part is compressed, nothing is kept.
    QString archiveCacheFolder;
    qint64 archiveCacheBytes = 0;
    // Whether the repository's archives are read back and compared with the
    // payload before the run calls the release complete; on when not set.
    ReleaseProofOptions proof = {};
};

// How a run ended.
enum class RunEnding {
    Completed,    // every stage ran and every step succeeded: "打包完成,可上传至服务器"
    StepsFailed,  // every stage ran, but steps failed: "打包未完成，失败的步骤：..."
    Stopped,      // a check or a stage ended the run early
    Cancelled,    // the operator stopped it: "打包已取消"
};

// What the caller of a run learns from it.
struct PackagingResult
{
    RunEnding ending = RunEnding::Stopped;
    FocusTarget focus = FocusTarget::None;
    // The guard accepted the staging folder: the window may keep it.
    bool stagingAccepted = false;
    // Set when the run stopped before emptying a folder that holds files
    // no run left there, for the operator to decide.
    std::optional<StagingContents> unrecognisedStaging;

    // Only a complete run leaves something worth publishing.
    bool uploadReady() const { return ending == RunEnding::Completed; }
};
