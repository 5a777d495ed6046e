#pragma once

#include "tools/LogSink.h"

// The console command's log: every line the window's console would show,
// on standard output, in UTF-8, the moment it is appended.
class StandardOutputLog final : public LogSink
{
public:
    void appendLine(const QString &text) override;
};
