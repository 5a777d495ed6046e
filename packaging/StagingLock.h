#pragma once

#include <QLockFile>
#include <QString>

// One piece of work at a time in a staging folder, whichever window,
// command or machine starts it: a lock file inside the folder, which
// emptying leaves alone, so that every name of the folder reaches the same
// lock. A packaging run holds it while it builds, an upload while it reads
// the output, so that no run empties what an upload is publishing. A lock
// left behind by work whose process is gone is taken over.
class StagingLock
{
public:
    enum class Work { Run, Upload };

    enum class Outcome {
        Taken,
        HeldByRun,     // a packaging run holds it now
        HeldByUpload,  // an upload holds it now
        Failed,        // the lock file could not be written
    };

    StagingLock(const QString &lockFilePath, Work work);
    ~StagingLock();
    StagingLock(const StagingLock &) = delete;
    StagingLock &operator=(const StagingLock &) = delete;

    Outcome take();

private:
    // Beside the lock while an upload holds it: the lock file's own content
    // is the lock's, and a refused run should say what it waits for.
    QString uploadMarker() const;

    QLockFile m_file;
    const QString m_path;
    const Work m_work;
    bool m_taken = false;
};
