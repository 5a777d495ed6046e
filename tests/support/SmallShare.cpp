/*
 * Mounts a tmpfs of a given size, fills it up to a wanted remainder and unmounts it at the end.
 * Mounting and unmounting both go through run, where an empty text means success and any other
 * text is the reason for the failure.
 */
#include "support/SmallShare.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>

namespace {

// Merged channels bring what the program wrote to its error output into the returned text. A
// program that cannot be started also ends up in the first return.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
    return QString();
}

} // namespace

SmallShare::SmallShare(const QString &folder, qint64 bytes)
    : m_folder(folder)
{
#ifdef Q_OS_LINUX
    QDir().mkpath(folder);
    m_failure = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                               QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder});
    m_mounted = m_failure.isEmpty();
#else
    Q_UNUSED(bytes)
    m_failure = QStringLiteral("a small file system is mounted with Linux's tmpfs only");
#endif
}

SmallShare::~SmallShare()
{
    if (!m_mounted)
        return;
    // A reader still inside would keep it busy; detached, it goes once free.
    if (!run(QStringLiteral("umount"), {m_folder}).isEmpty())
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

bool SmallShare::leaveFree(qint64 bytes) const
{
    const qint64 available = QStorageInfo(m_folder).bytesAvailable();
    if (available < bytes)
        return false;
    QFile filler(m_folder + QStringLiteral("/filler.bin"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, '\0');
    // With 16384 bytes available and 4096 to stay free, three blocks of 4096 are written.
    for (qint64 written = 0; written < available - bytes; written += block.size()) {
        if (filler.write(block) != block.size())
            return false;
    }
    // Closing flushes QFile's buffer; bytes still held there would not count as used below.
    filler.close();
    return QStorageInfo(m_folder).bytesAvailable() == bytes;
}
