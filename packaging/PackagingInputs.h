#pragma once

#include <QString>

// The values a packaging run takes from the window, exactly as they stand
// in the fields when the run starts.
struct PackagingInputs
{
    QString qtBinFolder;        // holds windeployqt.exe
    QString qtifwBinFolder;     // holds repogen and binarycreator.exe
    QString stagingFolder;      // root of the installer tree
    QString productExecutable;  // the built Starlingcraft.exe
    QString projectFile;        // KORPA.pro at the root of the source tree
};
