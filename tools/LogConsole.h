#pragma once

#include "tools/LogSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QTextBrowser;

// The log console in front of the window's text browser. Lines are gathered
// and inserted into the document as one edit block with one scroll, so that a
// tool printing thousands of lines does not pay for a relayout and a scroll
// per line. The browser shows them within a few tens of milliseconds, as soon
// as events are processed; text() always includes every line appended so far.
class LogConsole : public QObject, public LogSink
{
    Q_OBJECT

public:
    explicit LogConsole(QTextBrowser *browser);

    // The console that was attached to this browser, or nullptr.
    static LogConsole *attachedTo(const QTextBrowser *browser);

    void appendLine(const QString &text) override;

    // Every line appended so far, as the browser shows it once flushed.
    QString text();

    // Inserts the gathered lines now.
    void flush();

private:
    QTextBrowser *const m_browser;
    QStringList m_pending;
    bool m_hasLines = false;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
};
