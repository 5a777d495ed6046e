#pragma once

#include <QLockFile>
#include <QString>
#include <QVector>

// One run at a time in a staging folder, whichever window, command or
// machine starts it: a lock file inside the folder, which emptying leaves
// alone, so that every name of the folder reaches the same lock. A lock left
// behind by a run whose process is gone is taken over, but only once no tool
// that run started is still alive: a tool outliving its killed run would
// go on writing into the next run's staging tree. Beside the lock, a side
// file names the tools the holder has running.
class StagingLock
{
public:
    enum class Outcome {
        Taken,
        HeldByAnother,      // another run holds it now
        ToolsStillRunning,  // its holder is gone, but tools it started are not; see runningTools()
        Failed,             // the lock file could not be written
    };

    explicit StagingLock(const QString &lockFilePath);
    ~StagingLock();
    StagingLock(const StagingLock &) = delete;
    StagingLock &operator=(const StagingLock &) = delete;

    Outcome take();

    // The holder's tools running now (POSIX: process groups), for a later
    // run to find should this one be killed.
    void recordRunningTools(const QVector<qint64> &processIds);

    // After ToolsStillRunning: the previous holder's tools that are alive.
    QVector<qint64> runningTools() const { return m_stillRunning; }

    // The side file's name beside a lock file.
    static QString toolsFilePath(const QString &lockFilePath);

private:
    QLockFile m_file;
    const QString m_toolsFile;
    QVector<qint64> m_stillRunning;
};
