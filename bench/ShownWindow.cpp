/*
 * Shows a real main window, picks up the console attached to its text browser, and starts copies
 * by invoking copyDir by name, running events until each copy is over.
 */
#include "ShownWindow.h"

#include "Waiting.h"
#include "jobs/Job.h"
#include "tools/LogConsole.h"

#include <QCoreApplication>
#include <QTextBrowser>

ShownWindow::ShownWindow()
{
    m_window.show();
    QCoreApplication::processEvents();
    m_console = LogConsole::attachedTo(m_window.findChild<QTextBrowser *>(QStringLiteral("textBrowser")));
}

void ShownWindow::copyDir(const QString &source, const QString &target)
{
    QMetaObject::invokeMethod(&m_window, "copyDir", Qt::DirectConnection, Q_ARG(QString, source),
                              Q_ARG(QString, target), Q_ARG(QStringList, QStringList{QStringLiteral("*.*")}),
                              Q_ARG(bool, false));
    // The copy counts as over once no Job remains among the window's children.
    runEventsUntil([this] { return m_window.findChildren<Job *>().isEmpty(); });
    m_console->flush();
    QCoreApplication::processEvents();
}
