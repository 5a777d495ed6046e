#include "packaging/StagingLock.h"

#include "tools/ProcessTreeAlive.h"

#include <QFile>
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

StagingLock::StagingLock(const QString &lockFilePath)
    : m_file(lockFilePath)
    , m_toolsFile(toolsFilePath(lockFilePath))
{
    // A run takes minutes; a lock is stale only when its process is gone,
    // never because it is old.
    m_file.setStaleLockTime(0);
}

StagingLock::~StagingLock()
{
    // A run that ends has ended its tools; only a killed run leaves the
    // side file behind.
    if (m_file.isLocked())
        QFile::remove(m_toolsFile);
}

QString StagingLock::toolsFilePath(const QString &lockFilePath)
{
    return lockFilePath + QStringLiteral(".tools");
}

StagingLock::Outcome StagingLock::take()
{
    if (!m_file.tryLock(0))
        return m_file.error() == QLockFile::LockFailedError ? Outcome::HeldByAnother : Outcome::Failed;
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
