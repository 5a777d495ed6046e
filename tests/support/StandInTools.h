#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One start of a stand-in tool as it recorded it.
struct StandInCall
{
    QString workingFolder;
    QStringList arguments;
};

// The Windows tools of a packaging run, stood in for by copies of the
// stand-in program in a folder of the test's own: windeployqt.exe in a Qt
// bin folder, repogen, binarycreator.exe and archivegen in an
// installer-framework bin folder, robocopy in a folder that is put first on the search path for the
// fixture's lifetime.
class StandInTools
{
public:
    explicit StandInTools(const QString &folder);
    ~StandInTools();
    StandInTools(const StandInTools &) = delete;
    StandInTools &operator=(const StandInTools &) = delete;

    QString qtBinFolder() const;
    QString qtifwBinFolder() const;
    QString searchPathFolder() const;

    // The stand-in of that file name ("windeployqt.exe", "robocopy", ...).
    QString toolPath(const QString &toolName) const;

    // "exit N", "hang", "crash", "quiet" or "reject <option>"; an empty mode
    // restores the default.
    void setMode(const QString &toolName, const QString &mode);

    // Puts a stand-in git on the search path, for machines without git; it
    // answers "describe" with the text of .git/describe in its folder.
    void installGit();

    // Removes a tool, as if it had never been installed.
    void remove(const QString &toolName);

    QVector<StandInCall> calls(const QString &toolName) const;

private:
    void install(const QString &toolName);

    QString m_folder;
    QByteArray m_previousPath;
};
