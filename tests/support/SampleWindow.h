#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class SampleRelease;

// The real window on a SampleRelease, driven the way an operator drives it.
// For its lifetime the working folder is the sample's folder, where it
// writes the settings.ini the window reads at start: the stand-in tool
// folders, the sample's staging folder, its plug-in server and, unless the
// file sets it already, installer/threads=1.
class SampleWindow
{
public:
    explicit SampleWindow(SampleRelease &sample);
    ~SampleWindow();
    SampleWindow(const SampleWindow &) = delete;
    SampleWindow &operator=(const SampleWindow &) = delete;

    // Ticks or clears "在线包" and "离线包".
    void chooseInstallers(bool online, bool offline);

    // Types a staging folder over the one from settings.ini.
    void setStagingFolder(const QString &folder);

    // Fills le2 and le3 with the sample's executable and project file and
    // clicks pb_package; returns when the run is over.
    void package();

    // Every line of the log console so far; a tool's output piece of
    // several lines counts as several.
    QStringList consoleLines() const;

    bool uploadEnabled() const;

    MainWindow &window() { return *m_window; }

private:
    SampleRelease &m_sample;
    QString m_previousFolder;
    std::unique_ptr<MainWindow> m_window;
};
