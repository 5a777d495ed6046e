#include "support/ImmutableFile.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The same switch as "chattr +i" / "chattr -i", without depending on the tool.
bool setImmutable(const QString &path, bool immutable)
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
#else
namespace {

bool setImmutable(const QString &, bool)
{
    return false;
}

} // namespace
#endif

ImmutableFile::ImmutableFile(const QString &path)
    : m_path(path), m_set(setImmutable(path, true))
{
}

ImmutableFile::~ImmutableFile()
{
    // Without this the temporary folder could never be cleaned up.
    if (m_set)
        setImmutable(m_path, false);
}
