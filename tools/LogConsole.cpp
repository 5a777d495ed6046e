#include "tools/LogConsole.h"

#include <QScrollBar>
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

int linesIn(const QString &text)
{
    return text.count(QLatin1Char('\n')) + 1;
}
} // namespace

LogConsole::LogConsole(QTextBrowser *browser)
    : QObject(browser)
    , m_browser(browser)
{
    setObjectName(QStringLiteral("logConsole"));
    // Paragraphs beyond the bound leave from the top as new ones come in;
    // this also turns off the undo history, which would keep them all.
    m_browser->document()->setMaximumBlockCount(keptLines);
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
    m_pending.append(text);
    m_pendingLines += linesIn(text);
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

void LogConsole::insert(bool withinSlice)
{
    m_flushTimer.stop();
    m_sinceFlush.restart();
    if (m_pending.isEmpty())
        return;

    QScrollBar *const scrollBar = m_browser->verticalScrollBar();
    const bool wasAtBottom = scrollBar->value() == scrollBar->maximum();

    QElapsedTimer spent;
    spent.start();
    QTextCursor cursor(m_browser->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    int inserted = 0;
    for (; inserted < m_pending.size(); ++inserted) {
        if (withinSlice && inserted > 0 && spent.hasExpired(sliceMs))
            break;
        const QString &line = m_pending.at(inserted);
        // The first line goes into the document's initial block. Counting
        // lines instead of asking whether the document is empty keeps an
        // empty first line (a tool printing a blank line) its own paragraph.
        if (m_hasLines)
            cursor.insertBlock();
        cursor.insertText(line);
        m_hasLines = true;
        m_pendingLines -= linesIn(line);
    }
    cursor.endEditBlock();
    m_pending.erase(m_pending.begin(), m_pending.begin() + inserted);

    if (wasAtBottom)
        scrollBar->setValue(scrollBar->maximum());
    // What did not fit follows on the next pass of the event loop, after
    // whatever the operator did meanwhile.
    if (!m_pending.isEmpty())
        m_flushTimer.start(0);
}
