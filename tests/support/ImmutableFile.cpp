#include "support/ImmutableFile.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The same switch as "chattr +i" / "chattr -i", without depending on the tool.
bool setImmutable(const QString &path, bool immutable, QFile &)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace
#elif defined(Q_OS_WIN)
#include <QFileInfo>

namespace {

const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;

// The read-only attribute refuses writing; the open handle, which Qt opens
// without sharing deletion, refuses removal even of a file made writable.
bool setImmutable(const QString &path, bool immutable, QFile &inUse)
{
    if (!immutable) {
        inUse.close();
        return QFile::setPermissions(path, QFile::permissions(path) | writable);
    }
    if (!QFileInfo(path).isFile())
        return false;
    inUse.setFileName(path);
    if (!QFile::setPermissions(path, QFile::permissions(path) & ~writable) || !inUse.open(QIODevice::ReadOnly))
        return false;
    // Wine run by root lets root write and remove such a file all the same:
    // a lock that does not hold is no lock.
    QFile writer(path);
    if (writer.open(QIODevice::Append)) {
        writer.close();
        inUse.close();
        QFile::setPermissions(path, QFile::permissions(path) | writable);
        return false;
    }
    return true;
}

} // namespace
#else
namespace {

bool setImmutable(const QString &, bool, QFile &)
{
    return false;
}

} // namespace
#endif

ImmutableFile::ImmutableFile(const QString &path)
    : m_path(path), m_set(setImmutable(path, true, m_inUse))
{
}

ImmutableFile::~ImmutableFile()
{
    // Without this the temporary folder could never be cleaned up.
    if (m_set)
        setImmutable(m_path, false, m_inUse);
}
