#pragma once

#include "tools/LogSink.h"

#include <QTextBrowser>

class LogConsole;

// How lines reach the browser: through our console, or the plain pattern that
// the console replaces (QTextBrowser::append per line).
enum class ConsoleKind { Ours, PlainAppend };

// A text browser of the window's console size, shown (offscreen), so that
// appends pay for layout and painting as they do in the tool.
class ShownConsole
{
public:
    explicit ShownConsole(ConsoleKind kind);
    ~ShownConsole();

    ShownConsole(const ShownConsole &) = delete;
    ShownConsole &operator=(const ShownConsole &) = delete;

    LogSink &sink();

    // Puts every line appended so far into the document and lets it paint:
    // ours gathers lines, so no measurement may stop before this.
    void settle();

    QString text();

private:
    class PlainAppend : public LogSink
    {
    public:
        explicit PlainAppend(QTextBrowser &browser) : m_browser(browser) {}
        void appendLine(const QString &text) override { m_browser.append(text); }

    private:
        QTextBrowser &m_browser;
    };

    QTextBrowser m_browser;
    LogConsole *m_console = nullptr;  // owned by m_browser
    PlainAppend m_plainAppend;
};

// The text the line printer writes for `count` lines, without the last break.
QString printedLines(int count);

// Whether the console holds every character of the output, in order, with
// nothing else than extra line breaks (a line that reached the console in two
// pieces becomes two paragraphs).
bool holdsOutputInOrder(const QString &consoleText, const QString &output);
