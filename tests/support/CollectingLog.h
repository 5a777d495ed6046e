#pragma once

#include "tools/LogSink.h"

#include <QMutex>
#include <QStringList>

// A log sink that keeps every line, for tests of units without a window.
// File work appends from its worker thread; the test reads once it is over.
class CollectingLog : public LogSink
{
public:
    void appendLine(const QString &text) override
    {
        const QMutexLocker lock(&m_mutex);
        lines.append(text);
    }

    QStringList lines;

private:
    QMutex m_mutex;
};
