#pragma once

#include <QString>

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

// Nothing when no file (or folder) of that name exists, or when the file
// is refused.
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

// The site's values; a refused file reads as one without keys.
SiteSettings loadSiteSettings(const QString &iniPath);

// The key a missing release server is configured under, for the operator.
QString releaseServerKey();
QString pluginServerKey();
QString installerCompressionKey();
QString installerThreadsKey();
QString installerVerifyKey();
QString archiveReaderKey();
