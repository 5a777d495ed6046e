#pragma once

#include <QString>

class LogSink;

// Which of the two tools a run cannot do without were found.
struct ToolCheck
{
    bool deploymentToolFound = false;  // windeployqt.exe in the Qt bin folder
    bool installerToolFound = false;   // binarycreator.exe in the installer framework's bin folder

    bool bothFound() const { return deploymentToolFound && installerToolFound; }
};

// Looks for windeployqt.exe and binarycreator.exe in the folders as typed
// (see toolFolder), with one line for each that is missing, in that order,
// each followed by a line with the path that was looked at.
ToolCheck checkToolLocations(const QString &qtBinFolder, const QString &qtifwBinFolder, LogSink &log);
