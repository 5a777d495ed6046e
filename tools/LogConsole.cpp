#include "tools/LogConsole.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Long enough to gather the lines of a chatty tool into one edit, short
// enough that the operator sees no delay.
constexpr int flushIntervalMs = 30;
// The longest the window's thread spends laying out lines in one go, so
// that clicks and repaints are never held up for long.
constexpr qint64 sliceMs = 20;

// A tool's piece of output can hold thousands of lines; laid out in one go
// it would hold the window for a long time, so pieces are inserted in parts
// of at most this many lines, between which the window may react.
constexpr int linesPerPart = 500;

int linesIn(const QString &text)
{
    return text.count(QLatin1Char('\n')) + 1;
}

// The text cut at line breaks into parts of at most linesPerPart lines.
// Inserted one after the other, each as a paragraph of its own, they give
// the paragraphs the whole text gives: a cut takes the break itself ("\n",
// or "\r\n") away.
QStringList partsOf(const QString &text)
{
    QStringList parts;
    int start = 0;
    int breaks = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\n') || ++breaks < linesPerPart)
            continue;
        const int end = i > start && text.at(i - 1) == QLatin1Char('\r') ? i - 1 : i;
        parts.append(text.mid(start, end - start));
        start = i + 1;
        breaks = 0;
    }
    parts.append(text.mid(start));
    return parts;
}
} // namespace

LogConsole::LogConsole(QTextBrowser *browser)
    : QObject(browser)
    , m_browser(browser)
{
    setObjectName(QStringLiteral("logConsole"));
    // The undo history would keep every line that ever left the console.
    m_browser->document()->setUndoRedoEnabled(false);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(flushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogConsole::flush);
    m_sinceFlush.start();
}

LogConsole *LogConsole::attachedTo(const QTextBrowser *browser)
{
    return browser ? browser->findChild<LogConsole *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void LogConsole::appendLine(const QString &text)
{
    const QStringList parts = partsOf(text);
    for (const QString &part : parts) {
        m_pending.append(part);
        m_pendingLines += linesIn(part);
    }
    dropUnshownBeyondBound();
    // Under a steady stream of tool output the event loop never falls idle,
    // and Qt's timers then wait for it: the interval is also checked here.
    if (m_sinceFlush.hasExpired(flushIntervalMs)) {
        flush();
        return;
    }
    if (!m_flushTimer.isActive())
        m_flushTimer.start(flushIntervalMs);
}

QString LogConsole::text()
{
    insert(false);
    return m_browser->toPlainText();
}

void LogConsole::flush()
{
    insert(true);
}

void LogConsole::dropUnshownBeyondBound()
{
    // Lines that would leave the document as soon as they arrived are never
    // laid out at all.
    while (m_pending.size() > 1 && m_pendingLines - linesIn(m_pending.first()) >= keptLines) {
        m_pendingLines -= linesIn(m_pending.first());
        m_pending.removeFirst();
    }
}

void LogConsole::removeOldestBeyondBound()
{
    // A document's own block limit removes lines one insertion at a time,
    // and each removal lays out what stays: at a full console that made every
    // insertion several times slower. Here they go in batches instead.
    QTextDocument *const document = m_browser->document();
    if (document->blockCount() <= keptLines)
        return;
    const QTextBlock firstKept = document->findBlockByNumber(document->blockCount() - keptLines + linesRemovedAtOnce);
    QTextCursor oldest(document);
    oldest.beginEditBlock();
    oldest.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    oldest.endEditBlock();
}

void LogConsole::insert(bool withinSlice)
{
    m_flushTimer.stop();
    QScrollBar *const scrollBar = m_browser->verticalScrollBar();
    const bool wasAtBottom = scrollBar->value() == scrollBar->maximum();
    // Laying out lines and removing the oldest each take a slice of their
    // own, so that the window's events come between them.
    if (withinSlice && m_browser->document()->blockCount() > keptLines) {
        removeOldestBeyondBound();
        if (wasAtBottom)
            scrollBar->setValue(scrollBar->maximum());
        continueLater();
        return;
    }
    if (m_pending.isEmpty())
        return;

    QElapsedTimer spent;
    spent.start();
    QTextCursor cursor(m_browser->document());
    cursor.movePosition(QTextCursor::End);
    // The document lays out what an edit block added when the block ends,
    // so the slice is judged after each block of some hundred lines.
    cursor.beginEditBlock();
    bool blockOpen = true;
    int inserted = 0;
    int linesInBlock = 0;
    for (; inserted < m_pending.size(); ++inserted) {
        if (linesInBlock >= linesPerPart) {
            cursor.endEditBlock();
            blockOpen = false;
            linesInBlock = 0;
            if (withinSlice && spent.hasExpired(sliceMs))
                break;
            cursor.beginEditBlock();
            blockOpen = true;
        }
        const QString &line = m_pending.at(inserted);
        // The first line goes into the document's initial block. Counting
        // lines instead of asking whether the document is empty keeps an
        // empty first line (a tool printing a blank line) its own paragraph.
        if (m_hasLines)
            cursor.insertBlock();
        cursor.insertText(line);
        m_hasLines = true;
        const int lines = linesIn(line);
        m_pendingLines -= lines;
        linesInBlock += lines;
    }
    if (blockOpen)
        cursor.endEditBlock();
    m_pending.erase(m_pending.begin(), m_pending.begin() + inserted);
    if (!withinSlice)
        removeOldestBeyondBound();

    if (wasAtBottom)
        scrollBar->setValue(scrollBar->maximum());
    continueLater();
}

void LogConsole::continueLater()
{
    // The interval counts from the end of a slice: between two slices the
    // window gets the time to handle its events, whatever the tool prints.
    m_sinceFlush.restart();
    if (!m_pending.isEmpty() || m_browser->document()->blockCount() > keptLines)
        m_flushTimer.start(flushIntervalMs);
}
