#pragma once

#include <QLockFile>
#include <QString>

// One run at a time in a staging folder, whichever window, command or
// machine starts it: a lock file inside the folder, which emptying leaves
// alone, so that every name of the folder reaches the same lock. A lock left
// behind by a run whose process is gone is taken over.
class StagingLock
{
public:
    enum class Outcome {
        Taken,
        HeldByAnother,  // another run holds it now
        Failed,         // the lock file could not be written
    };

    explicit StagingLock(const QString &lockFilePath);

    Outcome take();

private:
    QLockFile m_file;
};
