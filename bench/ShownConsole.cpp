/*
 * Shows a text browser whose lines come in through one of two sinks, so that both can be measured
 * alike. sink() hands out the one chosen at construction, and settle() must follow the last line
 * before a time or the text is taken. The two free functions build the expected output and compare
 * it with what the browser holds.
 */
#include "ShownConsole.h"

#include "BenchLine.h"
#include "tools/LogConsole.h"

#include <QCoreApplication>

ShownConsole::ShownConsole(ConsoleKind kind)
    : m_plainAppend(m_browser)
{
    if (kind == ConsoleKind::Ours)
        m_console = new LogConsole(&m_browser);
    m_browser.resize(900, 420);
    m_browser.show();
    QCoreApplication::processEvents();
}

ShownConsole::~ShownConsole() = default;

LogSink &ShownConsole::sink()
{
    if (m_console)
        return *m_console;
    return m_plainAppend;
}

void ShownConsole::settle()
{
    if (m_console)
        m_console->flush();
    QCoreApplication::processEvents();
}

QString ShownConsole::text()
{
    return m_console ? m_console->text() : m_browser.toPlainText();
}

QString printedLines(int count)
{
    QString text;
    text.reserve(count * 81);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text.append(QLatin1Char('\n'));
        text.append(QLatin1String(benchLine(i).c_str()));
    }
    return text;
}

bool holdsOutputInOrder(const QString &consoleText, const QString &output)
{
    int expected = 0;
    // For the output "ab\ncd", the text "a\nb\ncd" passes, as the extra break is skipped, while
    // "abcd" fails at c, where a break is due. The final comparison catches a text that ends too
    // early.
    for (const QChar c : consoleText) {
        if (expected < output.size() && c == output.at(expected))
            ++expected;
        else if (c != QLatin1Char('\n'))
            return false;
    }
    return expected == output.size();
}
