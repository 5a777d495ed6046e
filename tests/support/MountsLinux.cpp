#include "support/Mounts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

QString mountRefusal(const char *what)
{
    return QStringLiteral("this machine does not let the test mount %1 (%2)")
        .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

std::unique_ptr<TestMount> TestMount::bind(const QString &source, const QString &mountPoint, QString &why)
{
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(mountPoint).constData(), nullptr, MS_BIND,
                nullptr)
        != 0) {
        why = mountRefusal("a bind mount");
        return nullptr;
    }
    return std::unique_ptr<TestMount>(new TestMount(mountPoint));
}

std::unique_ptr<TestMount> TestMount::tmpfs(const QString &mountPoint, int kilobytes, QString &why)
{
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, options.constData()) != 0) {
        why = mountRefusal("a tmpfs");
        return nullptr;
    }
    return std::unique_ptr<TestMount>(new TestMount(mountPoint));
}

// Detached, so that a test that failed with a file still open there cannot
// leave the mount behind for the temporary folder's removal to walk into.
TestMount::~TestMount()
{
    ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}
