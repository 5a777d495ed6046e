#include "tools/GitVersion.h"

#include "tools/LogSink.h"

#include <QProcess>

QString querySourceVersion(const QString &folder, LogSink &log, int timeLimitMs)
{
    // A process of its own: the query must not disturb the tool process or
    // stream into the console.
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), {QStringLiteral("describe"), QStringLiteral("--tags")});
    if (!git.waitForFinished(timeLimitMs)) {
        log.appendLine(QStringLiteral("Git command timed out or failed."));
        git.kill();
        git.waitForFinished();
        return QString();
    }
    // Tag names are stored as UTF-8 and git prints them unconverted, whatever
    // the system's code page. Standard error is never read: a warning there
    // must not become part of the version.
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}
