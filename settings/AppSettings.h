#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class LogSink;

// Everything the tool keeps in settings.ini, with its keys and defaults in
// AppSettings.cpp and nowhere else.

// The three values the operator sets in the window; written by every
// packaging run that passes the tool check.
struct ToolLocations
{
    QString qtBinFolder;
    QString qtifwBinFolder;
    QString stagingFolder;
};

// Values of the site the tool runs at. The tool reads them and never writes
// them; the release share's password is deliberately not among them.
struct SiteSettings
{
    QString mirrorHost;     // download/mirror: host of a mirror of the Qt archive
    QString pluginServer;   // plugins/server: host of the plug-in share
    QString releaseServer;  // publish/server: host of the release share
    QString releaseUser;    // publish/user: account for the release share
    // installer/compression: level for repogen and binarycreator, as written;
    // none when not set
    std::optional<QString> installerCompression;
    // installer/threads: how many archives of the payload are compressed at
    // once, as written; none when not set
    std::optional<QString> installerThreads;
    // cache/archives: where archives of earlier runs are kept, by default
    // (also for an empty value) below the user's cache location; empty
    // when none are kept
    QString archiveCacheFolder;
    // cache/archives-gb: how many GiB they may take, 20 unless set; 0
    // keeps none
    qint64 archiveCacheBytes = 0;
    // installer/verify: whether the repository's archives are read back
    // before a run calls the release complete, as written; none when not set
    std::optional<QString> installerVerify;
    // installer/bsdtar: the archive reader that reads them; empty: the system's
    QString archiveReader;
};

// The file next to the working directory that holds both.
QString settingsFilePath();

// The line that says the file is not used: its bytes are neither UTF-8
// nor text in the system's code page. Nothing for any other file, or none.
std::optional<QString> settingsFileRefusal(const QString &iniPath);

// What the operator should know about the file before anything is run:
// that it is missing or cannot be read (and defaults are used), or which
// groups and keys in it the tool does not know. A refused file has its
// own line (settingsFileRefusal).
QStringList settingsFileLines(const QString &iniPath);

// Nothing when no file (or folder) of that name exists, or when the file
// is refused; one that is there but cannot be read counts as one without
// keys.
std::optional<ToolLocations> loadToolLocations(const QString &iniPath);

// The values a window shows when settings.ini does not exist: the form's
// own texts.
ToolLocations toolLocationsWithoutSettings();

// What the window would show for the three values: the file's, or the
// form's texts when there is no file.
ToolLocations effectiveToolLocations(const QString &iniPath);

// Writes the three values into the file, changing only their lines; the
// other keys and the comments stay. A refused file is left as it is, with
// its line in log, and false.
bool saveToolLocations(const QString &iniPath, const ToolLocations &locations, LogSink &log);

// The two tool folders alone, and the staging folder alone: a staging
// folder is kept only once a run has accepted it.
bool saveToolFolders(const QString &iniPath, const QString &qtBinFolder, const QString &qtifwBinFolder, LogSink &log);
bool saveStagingFolder(const QString &iniPath, const QString &stagingFolder, LogSink &log);

// The site's values; a refused file reads as one without keys.
SiteSettings loadSiteSettings(const QString &iniPath);

// The key a missing release server is configured under, for the operator.
QString releaseServerKey();
QString pluginServerKey();
QString installerCompressionKey();
QString installerThreadsKey();
QString releaseAccountKey();
QString archiveCacheKey();
QString installerVerifyKey();
QString archiveReaderKey();
