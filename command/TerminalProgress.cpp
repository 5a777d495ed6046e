#include "command/TerminalProgress.h"

#include "command/ConsoleText.h"

#include <cmath>

namespace {

// Terminals show East Asian characters two columns wide; the line must
// never wrap, or removing it would leave its first part behind.
int columnsOf(QChar character)
{
    const ushort code = character.unicode();
    const bool wide = (code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf)
        || (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff)
        || (code >= 0xfe30 && code <= 0xfe4f) || (code >= 0xff00 && code <= 0xff60)
        || (code >= 0xffe0 && code <= 0xffe6);
    return wide ? 2 : 1;
}

int columnsOf(const QString &text)
{
    int columns = 0;
    for (const QChar character : text)
        columns += columnsOf(character);
    return columns;
}

QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
}

// Without a width from the terminal, one that every terminal has.
constexpr int assumedColumns = 80;

} // namespace

TerminalProgress::TerminalProgress(LogSink &output, bool shown, QObject *parent)
    : QObject(parent)
    , m_output(output)
    , m_shown(shown)
{
    m_elapsed.start();
    m_clockTick.setInterval(1000);
    connect(&m_clockTick, &QTimer::timeout, this, &TerminalProgress::redraw);
    m_redrawSoon.setSingleShot(true);
    m_redrawSoon.setInterval(0);
    connect(&m_redrawSoon, &QTimer::timeout, this, &TerminalProgress::redraw);
}

QString TerminalProgress::statusText(const JobProgress &progress, qint64 elapsedMs, int columns)
{
    if (columns <= 0)
        columns = assumedColumns;
    QString figures;
    if (progress.isKnown()) {
        const int percent = static_cast<int>(std::floor(progress.fraction() * 100.0));
        figures = QStringLiteral("  %1%").arg(percent);
    }
    figures += QStringLiteral("  ") + elapsedText(elapsedMs);
    // The last column stays free: a terminal that wraps at the edge would
    // move the cursor to the next line.
    const int room = columns - 1 - columnsOf(figures);
    QString stage = progress.stage;
    if (columnsOf(stage) > room) {
        const QString ellipsis = QStringLiteral("...");
        while (!stage.isEmpty() && columnsOf(stage) + ellipsis.size() > room)
            stage.chop(1);
        stage += ellipsis;
    }
    if (columnsOf(stage) > room)
        return QString();
    return stage + figures;
}

void TerminalProgress::appendLine(const QString &text)
{
    hide();
    m_output.appendLine(text);
    // Once per moment, not per line: a tool printing thousands of lines
    // gets the status line back when the event loop next has a breath.
    if (m_shown && !m_finished && m_progress && !m_redrawSoon.isActive())
        m_redrawSoon.start();
}

void TerminalProgress::show(const JobProgress &progress)
{
    if (!m_shown || m_finished)
        return;
    m_progress = progress;
    if (!m_clockTick.isActive())
        m_clockTick.start();
    redraw();
}

void TerminalProgress::redraw()
{
    if (!m_shown || m_finished || !m_progress)
        return;
    const QString text = statusText(*m_progress, m_elapsed.elapsed(), terminalColumns());
    if (text.isEmpty()) {
        hide();
        return;
    }
    if (text == m_shownText)
        return;
    showStatusLine(text.toUtf8().toStdString());
    m_shownText = text;
}

void TerminalProgress::hide()
{
    if (m_shownText.isEmpty())
        return;
    showStatusLine(std::string());
    m_shownText.clear();
}

void TerminalProgress::finish()
{
    hide();
    m_finished = true;
    m_clockTick.stop();
    m_redrawSoon.stop();
}
