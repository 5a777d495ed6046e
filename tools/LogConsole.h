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
// It keeps at most the most recent keptLines lines: a tool that prints a
// million lines would otherwise make the window slower and larger with every
// line. Lines beyond the bound that were never shown are dropped before
// they cost anything; the full console of every run is in its log file.
class LogConsole : public QObject, public LogSink
{
    Q_OBJECT

public:
    // An ordinary run's lines (a build of 20,000 files and its tools print
    // about 25,000), at well under 100 MB. Removing lines from the top costs
    // the window time in proportion to what stays, so the bound is also
    // what keeps that short.
    static constexpr int keptLines = 30000;
    // Lines leave the top this many at a time, once the bound is reached: a
    // removal costs about the same for few lines as for many.
    static constexpr int linesRemovedAtOnce = keptLines / 5;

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
    void removeOldestBeyondBound();
    void continueLater();
    void dropUnshownBeyondBound();

    QTextBrowser *const m_browser;
    QStringList m_pending;
    int m_pendingLines = 0;
    bool m_hasLines = false;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
};
