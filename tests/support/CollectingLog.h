#pragma once

#include "tools/LogSink.h"

#include <QStringList>

#include <mutex>

// A log sink that keeps every line, for tests of units without a window.
// File work appends from its worker thread; the test reads once it is over.
class CollectingLog : public LogSink
{
public:
    void appendLine(const QString &text) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        lines.append(text);
    }

    // The lines as the console and the command show them: a tool's piece of
    // several lines is several lines, and a Windows tool's "\r\n" ends one.
    QStringList separateLines() const
    {
        QStringList separate;
        for (const QString &piece : lines) {
            for (QString line : piece.split(QLatin1Char('\n'))) {
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                separate.append(line);
            }
        }
        return separate;
    }

    QStringList lines;

private:
    std::mutex m_mutex;
};
