#include "packaging/StagingLock.h"

StagingLock::StagingLock(const QString &lockFilePath) : m_file(lockFilePath)
{
    // A run takes minutes; a lock is stale only when its process is gone,
    // never because it is old.
    m_file.setStaleLockTime(0);
}

StagingLock::Outcome StagingLock::take()
{
    if (m_file.tryLock(0))
        return Outcome::Taken;
    return m_file.error() == QLockFile::LockFailedError ? Outcome::HeldByAnother : Outcome::Failed;
}
