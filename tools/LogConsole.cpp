#include "tools/LogConsole.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Long enough to gather the lines of a chatty tool into one edit, short
// enough that the operator sees no delay.
constexpr int flushIntervalMs = 30;
} // namespace

LogConsole::LogConsole(QTextBrowser *browser)
    : QObject(browser)
    , m_browser(browser)
{
    setObjectName(QStringLiteral("logConsole"));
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
    // Under a steady stream of tool output the event loop never falls idle,
    // and Qt's timers then wait for it: the interval is also checked here.
    if (m_sinceFlush.hasExpired(flushIntervalMs)) {
        flush();
        return;
    }
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

QString LogConsole::text()
{
    flush();
    return m_browser->toPlainText();
}

void LogConsole::flush()
{
    m_flushTimer.stop();
    m_sinceFlush.restart();
    if (m_pending.isEmpty())
        return;

    QScrollBar *const scrollBar = m_browser->verticalScrollBar();
    const bool wasAtBottom = scrollBar->value() == scrollBar->maximum();

    QTextDocument *const document = m_browser->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const QString &line : qAsConst(m_pending)) {
        // The first line goes into the document's initial block. Counting
        // lines instead of asking whether the document is empty keeps an
        // empty first line (a tool printing a blank line) its own paragraph.
        if (m_hasLines)
            cursor.insertBlock();
        cursor.insertText(line);
        m_hasLines = true;
    }
    cursor.endEditBlock();
    m_pending.clear();

    if (wasAtBottom)
        scrollBar->setValue(scrollBar->maximum());
}
