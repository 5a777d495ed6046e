#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the operator of a pipeline asked the console command for.
struct CommandRequest
{
    enum class Action { Package, Upload };

    Action action = Action::Package;
    QString productExecutable;  // package: the built Starlingcraft.exe
    QString projectFile;        // package: KORPA.pro at the root of the source tree
    // Not given: settings.ini decides, as it does for the window.
    std::optional<QString> stagingFolder;
    std::optional<QString> qtBinFolder;
    std::optional<QString> qtifwBinFolder;
    bool online = true;
    bool offline = true;
    bool uploadAfterPackaging = false;
    // package: empty a staging folder even when it holds files no run left.
    bool emptyStaging = false;
    // The upload publishes a release older than the share's, instead of
    // refusing it.
    bool allowOlder = false;
    // The upload reads every archive on the share in full and writes again
    // any whose bytes disagree.
    bool verify = false;
    // Where to write the release record, whatever the ending: the run's for
    // package, the one the upload went by for upload, with the upload's fate.
    std::optional<QString> reportFile;
    // The self-updating line on standard error, where that is a terminal.
    bool showProgress = true;
};

// The command line read: a request, a text to print and leave (help,
// version), or a usage error.
struct ParsedCommandLine
{
    enum class Kind { Request, Help, Version, UsageError };

    Kind kind = Kind::UsageError;
    CommandRequest request;
    QString text;  // the help, the version, or what is wrong with the command line
};

// Reads the arguments after the program name.
ParsedCommandLine parseCommandLine(const QStringList &arguments);
