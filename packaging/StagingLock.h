#pragma once

#include <QLockFile>
#include <QString>
#include <QVector>

// One piece of work at a time in a staging folder, whichever window,
// command or machine starts it: a lock file inside the folder, which
// emptying leaves alone, so that every name of the folder reaches the same
// lock. A packaging run holds it while it builds, an upload while it reads
// the output, so that no run empties what an upload is publishing. A lock
// left behind by work whose process is gone is taken over, but only once no
// tool that work started is still alive: a tool outliving its killed run
// would go on writing into the next run's staging tree. Beside the lock, a
// side file names the tools the holder has running.
class StagingLock
{
public:
    enum class Work { Run, Upload };

    enum class Outcome {
        Taken,
        HeldByRun,          // a packaging run holds it now
        HeldByUpload,       // an upload holds it now
        ToolsStillRunning,  // its holder is gone, but tools it started are not; see runningTools()
        Failed,             // the lock file could not be written
    };

    StagingLock(const QString &lockFilePath, Work work);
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
    // Beside the lock while an upload holds it: the lock file's own content
    // is the lock's, and a refused run should say what it waits for.
    QString uploadMarker() const;

    QLockFile m_file;
    const QString m_path;
    const QString m_toolsFile;
    const Work m_work;
    bool m_taken = false;
    QVector<qint64> m_stillRunning;
};
