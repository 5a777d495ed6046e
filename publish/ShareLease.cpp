#include "publish/ShareLease.h"

#include "fsutil/FilePaths.h"
#include "tools/ProcessLiveness.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

// Fixed width, so that a renewal rewrites the file in place without
// changing its length: a reader never finds it shorter than it was.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QByteArray contentOf(const LeaseHolder &holder)
{
    return QStringLiteral("workstation=%1\nuser=%2\nprocess=%3\nrelease=%4\nstarted=%5\nrenewed=%6\n")
        .arg(holder.workstation, holder.user, QString::number(holder.processId), holder.release,
             timeText(holder.started), timeText(holder.renewed))
        .toUtf8();
}

std::optional<LeaseHolder> holderIn(const QByteArray &content)
{
    LeaseHolder holder;
    int fields = 0;
    for (const QString &line : QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("workstation"))
            holder.workstation = value, ++fields;
        else if (key == QLatin1String("user"))
            holder.user = value, ++fields;
        else if (key == QLatin1String("process"))
            holder.processId = value.toLongLong(), ++fields;
        else if (key == QLatin1String("release"))
            holder.release = value, ++fields;
        else if (key == QLatin1String("started"))
            holder.started = QDateTime::fromString(value, Qt::ISODate), ++fields;
        else if (key == QLatin1String("renewed"))
            holder.renewed = QDateTime::fromString(value, Qt::ISODate), ++fields;
    }
    if (fields != 6 || !holder.started.isValid() || !holder.renewed.isValid())
        return std::nullopt;
    return holder;
}

QByteArray readAll(const QString &path, bool *opened = nullptr)
{
    QFile file(path);
    const bool open = file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = open;
    return open ? file.read(64 * 1024) : QByteArray();
}

bool sameUpload(const LeaseHolder &a, const LeaseHolder &b)
{
    return a.workstation == b.workstation && a.processId == b.processId && a.started == b.started;
}

} // namespace

LeaseHolder leaseHolderOfThisProcess(const QString &release, const QDateTime &now)
{
    LeaseHolder holder;
    holder.workstation = QSysInfo::machineHostName();
    holder.user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    holder.processId = QCoreApplication::applicationPid();
    holder.release = release;
    // Whole seconds, as the file keeps them, so that the holder recognises
    // its own file.
    const QDateTime second = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    holder.started = second;
    holder.renewed = second;
    return holder;
}

QString ShareLease::fileName()
{
    return QStringLiteral(".starlingcraft-upload.lease");
}

ShareLease::ShareLease(const QString &releaseFolder, const LeaseHolder &self)
    : m_path(joinPath(releaseFolder, fileName()))
    , m_self(self)
{
}

ShareLease::~ShareLease()
{
    giveUp();
}

bool ShareLease::createExclusively()
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray content = contentOf(m_self);
    if (file.write(content) != content.size() || !file.flush()) {
        file.close();
        QFile::remove(m_path);
        return false;
    }
    m_held = true;
    return true;
}

ShareLease::Taking ShareLease::take(const QDateTime &now)
{
    Taking taking;
    // A few rounds at most: each ends with this upload holding the lease,
    // another one holding it, or a file that cannot be written.
    for (int round = 0; round < 3; ++round) {
        if (createExclusively()) {
            if (taking.outcome != Taking::Outcome::TakenOver)
                taking.outcome = Taking::Outcome::Taken;
            return taking;
        }
        bool opened = false;
        const QByteArray content = readAll(m_path, &opened);
        if (!opened) {
            if (QFileInfo::exists(m_path))
                break;
            continue;  // given up by its holder meanwhile
        }
        taking.previous = holderIn(content);
        taking.lastWritten = QFileInfo(m_path).lastModified().toUTC();
        // A file still being written by its creator reads short; its time
        // on the share is then all there is to judge it by.
        const QDateTime renewed = taking.previous ? taking.previous->renewed : taking.lastWritten;
        const bool gone = taking.previous && taking.previous->workstation == m_self.workstation
            && !processIsRunning(taking.previous->processId);
        const bool abandoned = renewed.secsTo(now) > takeoverSeconds;
        if (!gone && !abandoned) {
            taking.outcome = Taking::Outcome::Held;
            return taking;
        }
        // Moved aside rather than removed: of two uploads that both judge
        // it abandoned only one can move it, and a holder that renewed it
        // just now is put back.
        const QString aside = m_path + QStringLiteral(".taken-%1").arg(m_self.processId);
        QFile::remove(aside);
        if (!QFile::rename(m_path, aside))
            continue;
        if (readAll(aside) != content) {
            QFile::rename(aside, m_path);
            taking.outcome = Taking::Outcome::Held;
            return taking;
        }
        QFile::remove(aside);
        taking.outcome = Taking::Outcome::TakenOver;
        taking.holderGone = gone;
    }
    if (taking.outcome == Taking::Outcome::TakenOver) {
        // Another upload got in after the old holder was moved aside.
        taking.outcome = Taking::Outcome::Held;
        taking.previous = holderIn(readAll(m_path));
        return taking;
    }
    taking.outcome = QFileInfo::exists(m_path) ? Taking::Outcome::Held : Taking::Outcome::Failed;
    return taking;
}

bool ShareLease::stillOurs() const
{
    const std::optional<LeaseHolder> holder = holderIn(readAll(m_path));
    return holder && sameUpload(*holder, m_self);
}

bool ShareLease::renew(const QDateTime &now)
{
    if (!m_held || !stillOurs()) {
        m_held = false;
        return false;
    }
    m_self.renewed = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    QFile file(m_path);
    // In place and of the same length: the file is never missing or short
    // for another upload that looks at it meanwhile.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return true;  // a share that hiccups once; the next renewal tries again
    const QByteArray content = contentOf(m_self);
    file.write(content);
    return true;
}

void ShareLease::giveUp()
{
    if (!m_held)
        return;
    m_held = false;
    if (stillOurs())
        QFile::remove(m_path);
}
