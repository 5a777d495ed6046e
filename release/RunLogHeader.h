#pragma once

#include <QString>
#include <QStringList>

struct PackagingRequest;
struct SiteSettings;

// Who started a run or an upload, for the first lines of its log file.
enum class StartedFrom { Window, Command };

// What a developer needs before the first line of a log file an operator
// sends in: the program and its version, how it was started, the working
// folder, the settings file and every value the work goes by. The release
// share's password is not a setting and never appears.
struct RunLogHeader
{
    StartedFrom startedFrom = StartedFrom::Window;
    QStringList commandLine;  // the command's arguments, its program first
    QString workingFolder;
    QString settingsFile;
    bool settingsFileExists = false;

    QStringList packagingLines(const PackagingRequest &request, const SiteSettings &site) const;
    QStringList uploadLines(const QString &stagingFolder, const SiteSettings &site) const;

private:
    QStringList commonLines() const;
};

// The header for work started now, in this process.
RunLogHeader runLogHeaderOfThisProcess(StartedFrom startedFrom);
