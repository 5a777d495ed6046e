#include "packaging/StagingLock.h"

#include <QFile>
#include <QFileInfo>

StagingLock::StagingLock(const QString &lockFilePath, Work work)
    : m_file(lockFilePath)
    , m_path(lockFilePath)
    , m_work(work)
{
    // A run takes minutes and an upload as long; a lock is stale only when
    // its process is gone, never because it is old.
    m_file.setStaleLockTime(0);
}

StagingLock::~StagingLock()
{
    if (m_taken && m_work == Work::Upload)
        QFile::remove(uploadMarker());
}

QString StagingLock::uploadMarker() const
{
    return m_path + QStringLiteral(".upload");
}

StagingLock::Outcome StagingLock::take()
{
    if (m_file.tryLock(0)) {
        m_taken = true;
        if (m_work == Work::Upload) {
            QFile marker(uploadMarker());
            marker.open(QIODevice::WriteOnly);
        } else {
            // Left by an upload that was killed.
            QFile::remove(uploadMarker());
        }
        return Outcome::Taken;
    }
    if (m_file.error() != QLockFile::LockFailedError)
        return Outcome::Failed;
    return QFileInfo::exists(uploadMarker()) ? Outcome::HeldByUpload : Outcome::HeldByRun;
}
