#include "support/SampleWindow.h"

#include "settings/AppSettings.h"
#include "app/MainWindow.h"
#include "support/CollectingLog.h"
#include "support/SampleRelease.h"
#include "support/WindowWork.h"
#include "tools/LogConsole.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>

namespace {

template<typename Widget>
Widget *widgetNamed(MainWindow &window, const char *objectName)
{
    Widget *widget = window.findChild<Widget *>(QLatin1String(objectName));
    if (!widget)
        QTest::qFail(objectName, __FILE__, __LINE__);
    return widget;
}

} // namespace

SampleWindow::SampleWindow(SampleRelease &sample)
    : m_sample(sample)
    , m_previousFolder(QDir::currentPath())
{
    QDir::setCurrent(sample.folder());
    // The site's value as a copy of the tool before this one wrote it; the
    // three values then go in as the window writes them.
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(pluginServerKey(), sample.pluginServer());
        // One part whatever the machine: the installer tools compress, and
        // the console's lines come in one order. Tests of the archives made
        // at once write more.
        if (!settings.contains(installerThreadsKey()))
            settings.setValue(installerThreadsKey(), 1);
        // The stand-in repogen makes no archives to read back.
        if (!settings.contains(installerVerifyKey()))
            settings.setValue(installerVerifyKey(), false);
    }
    CollectingLog refusal;
    saveToolLocations(settingsFilePath(),
                      {sample.tools().qtBinFolder(), sample.tools().qtifwBinFolder(), sample.stagingFolder()}, refusal);
    m_window = std::make_unique<MainWindow>();
}

SampleWindow::~SampleWindow()
{
    m_window.reset();
    QDir::setCurrent(m_previousFolder);
}

void SampleWindow::chooseInstallers(bool online, bool offline)
{
    widgetNamed<QCheckBox>(*m_window, "checkBox_2")->setChecked(online);
    widgetNamed<QCheckBox>(*m_window, "checkBox_1")->setChecked(offline);
}

void SampleWindow::setStagingFolder(const QString &folder)
{
    widgetNamed<QLineEdit>(*m_window, "le1")->setText(folder);
}

void SampleWindow::package()
{
    widgetNamed<QLineEdit>(*m_window, "le2")->setText(m_sample.productExecutable());
    widgetNamed<QLineEdit>(*m_window, "le3")->setText(m_sample.projectFile());
    clickAndWait(widgetNamed<QPushButton>(*m_window, "pb_package"));
}

QStringList SampleWindow::consoleLines() const
{
    LogConsole *console = LogConsole::attachedTo(widgetNamed<QTextBrowser>(*m_window, "textBrowser"));
    const QString text = console->text();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool SampleWindow::uploadEnabled() const
{
    return widgetNamed<QPushButton>(*m_window, "pb_upload")->isEnabled();
}
