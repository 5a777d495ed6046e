#include "packaging/StagingLock.h"

#include "tools/ProcessLiveness.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QVector<qint64> readProcessIds(const QString &path)
{
    QFile file(path);
    QVector<qint64> ids;
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool isNumber = false;
        const qint64 id = line.trimmed().toLongLong(&isNumber);
        if (isNumber && id > 0)
            ids.append(id);
    }
    return ids;
}

} // namespace

StagingLock::StagingLock(const QString &lockFilePath, Work work)
    : m_file(lockFilePath)
    , m_path(lockFilePath)
    , m_toolsFile(toolsFilePath(lockFilePath))
    , m_work(work)
{
    // A run takes minutes and an upload as long; a lock is stale only when
    // its process is gone, never because it is old.
    m_file.setStaleLockTime(0);
}

StagingLock::~StagingLock()
{
    if (!m_taken)
        return;
    // Work that ends has ended its tools; only killed work leaves the side
    // file behind.
    QFile::remove(m_toolsFile);
    if (m_work == Work::Upload)
        QFile::remove(uploadMarker());
}

QString StagingLock::toolsFilePath(const QString &lockFilePath)
{
    return lockFilePath + QStringLiteral(".tools");
}

QString StagingLock::uploadMarker() const
{
    return m_path + QStringLiteral(".upload");
}

StagingLock::Outcome StagingLock::take()
{
    if (!m_file.tryLock(0)) {
        if (m_file.error() != QLockFile::LockFailedError)
            return Outcome::Failed;
        return QFileInfo::exists(uploadMarker()) ? Outcome::HeldByUpload : Outcome::HeldByRun;
    }
    // Taken, perhaps over a holder that is gone: its side file says which
    // tools it had running when it went.
    m_stillRunning.clear();
    for (const qint64 id : readProcessIds(m_toolsFile)) {
        if (processTreeAlive(id))
            m_stillRunning.append(id);
    }
    if (!m_stillRunning.isEmpty()) {
        // Given back with the side file as it was, so that the next attempt
        // asks again.
        m_file.unlock();
        return Outcome::ToolsStillRunning;
    }
    QFile::remove(m_toolsFile);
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

void StagingLock::recordRunningTools(const QVector<qint64> &processIds)
{
    if (!m_file.isLocked())
        return;
    if (processIds.isEmpty()) {
        QFile::remove(m_toolsFile);
        return;
    }
    QByteArray text;
    for (const qint64 id : processIds)
        text += QByteArray::number(id) + '\n';
    // Whole or not at all: a reader must never see half a number.
    QSaveFile file(m_toolsFile);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
}
