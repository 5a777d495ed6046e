#include "tools/GitVersion.h"

#include "tools/LogSink.h"

ToolInvocation sourceVersionQuery(const QString &folder, int timeLimitMs)
{
    ToolInvocation query;
    query.program = QStringLiteral("git");
    query.arguments = QStringList{QStringLiteral("describe"), QStringLiteral("--tags")};
    query.workingFolder = folder;
    query.timeLimitMs = timeLimitMs;
    query.captureOutput = true;
    return query;
}

QString sourceVersionFrom(const ToolOutcome &outcome, LogSink &log)
{
    switch (outcome.end) {
    case ToolOutcome::End::NotStarted:
    case ToolOutcome::End::TimedOut:
        log.appendLine(QStringLiteral("Git command timed out or failed."));
        return QString();
    case ToolOutcome::End::Cancelled:
        return QString();
    case ToolOutcome::End::Exited:
    case ToolOutcome::End::Crashed:
        break;
    }
    // Tag names are stored as UTF-8 and git prints them unconverted, whatever
    // the system's code page.
    return QString::fromUtf8(outcome.output).trimmed();
}
