#pragma once

#include "tools/LogSink.h"

#include <QStringList>

// A log sink that keeps every line, for tests of units without a window.
class CollectingLog : public LogSink
{
public:
    void appendLine(const QString &text) override { lines.append(text); }

    QStringList lines;
};
