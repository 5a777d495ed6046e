#include "tools/GitVersion.h"

#include "tools/LogSink.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>

ToolInvocation sourceVersionQuery(const QString &folder, int timeLimitMs)
{
    ToolInvocation query;
    query.program = QStringLiteral("git");
    query.arguments = QStringList{QStringLiteral("describe"), QStringLiteral("--tags")};
    query.workingFolder = folder;
    query.timeLimitMs = timeLimitMs;
    query.captureOutput = true;
    query.keepErrorOutput = true;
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

QString gitErrorText(const ToolOutcome &outcome)
{
    // Git for Windows writes its messages in UTF-8; a git built for the
    // code page writes them in that.
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForMib(106)->toUnicode(outcome.errorOutput.constData(),
                                                                  outcome.errorOutput.size(), &state);
    const QString text = state.invalidChars == 0 ? utf8 : QTextCodec::codecForLocale()->toUnicode(outcome.errorOutput);
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines.join(QLatin1Char('\n'));
}

ToolInvocation sourceCommitQuery(const QString &folder, int timeLimitMs)
{
    ToolInvocation query = sourceVersionQuery(folder, timeLimitMs);
    query.arguments = QStringList{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    return query;
}

QString sourceCommitFrom(const ToolOutcome &outcome)
{
    if (!outcome.succeeded())
        return QString();
    // Outside a repository, or before its first commit, git may still exit
    // 0 and print "HEAD" back.
    static const QRegularExpression commit(QStringLiteral("^[0-9a-f]{40}([0-9a-f]{24})?$"));
    const QString text = QString::fromLatin1(outcome.output).trimmed();
    return commit.match(text).hasMatch() ? text : QString();
}
