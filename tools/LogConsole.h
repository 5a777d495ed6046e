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
// per line. The browser shows them within a few tens of milliseconds.
//
// It keeps the most recent keptLines lines only: a tool that prints a
// million lines would otherwise make the window slower and larger with every
// line. Lines beyond the bound that were never shown are dropped before
// they cost anything; the full console of every run is in its log file.
class LogConsole : public QObject, public LogSink
{
    Q_OBJECT

public:
    // Several times an ordinary run's lines (a build of 20,000 files and its
    // tools print about 25,000), at well under 100 MB.
    static constexpr int keptLines = 100000;

    explicit LogConsole(QTextBrowser *browser);

    // The console that was attached to this browser, or nullptr.
    static LogConsole *attachedTo(const QTextBrowser *browser);

    void appendLine(const QString &text) override;

    // The lines the console holds, every one appended so far up to the bound.
    QString text();

    // Inserts the gathered lines, as many as fit in one short slice of the
    // window's time; the rest follows at once on the next pass.
    void flush();

private:
    void insert(bool withinSlice);
    void dropUnshownBeyondBound();

    QTextBrowser *const m_browser;
    QStringList m_pending;
    int m_pendingLines = 0;
    bool m_hasLines = false;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
};
