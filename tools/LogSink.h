#pragma once

class QString;

// Where a unit reports to the operator: one call, one line (a text with line
// breaks becomes several lines).
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void appendLine(const QString &text) = 0;
};

// For a unit whose lines nobody reads.
class NoLog final : public LogSink
{
public:
    void appendLine(const QString &) override {}
};
