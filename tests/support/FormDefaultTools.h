#pragma once

#include <QString>

// Puts windeployqt.exe and binarycreator.exe where the form's default tool
// folders (C:\Qt\...) point, so that a window opens as it does on a
// workstation with Qt installed. On Linux those folders read as relative
// paths, so the tools go into the working folder given. On Windows they are
// the drive's own folders: under wine the drive belongs to the test's wine
// prefix and the tools are made there and removed again; on a real Windows
// machine its own C:\Qt is never written, so only an installed Qt serves.
class FormDefaultTools
{
public:
    explicit FormDefaultTools(const QString &workingFolder);
    ~FormDefaultTools();
    FormDefaultTools(const FormDefaultTools &) = delete;
    FormDefaultTools &operator=(const FormDefaultTools &) = delete;

    // False when the tools are not where the form points (skip then).
    bool ready() const { return m_ready; }

private:
    QString m_madeFolder;  // the top folder this object made, removed at the end
    bool m_ready = false;
};
