#include "fsutil/FileCopy.h"

#include "tools/SystemErrorText.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when the copy is done with it.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A piece is large enough that asking between pieces costs nothing, small
// enough that a stop is seen within a fraction of a second even on a slow
// share.
constexpr off_t pieceSize = 8 * 1024 * 1024;

enum class ContentCopy { Done, Failed, Stopped };

bool stopNow(const std::function<bool()> &stopRequested)
{
    return stopRequested && stopRequested();
}

void tell(const std::function<void(qint64)> &bytesWritten, off_t bytes)
{
    if (bytesWritten && bytes > 0)
        bytesWritten(static_cast<qint64>(bytes));
}

ContentCopy copyByReading(int source, int target, const std::function<bool()> &stopRequested,
                          const std::function<void(qint64)> &bytesWritten)
{
    char buffer[64 * 1024];
    off_t sinceAsked = 0;
    for (;;) {
        if (sinceAsked >= pieceSize) {
            tell(bytesWritten, sinceAsked);
            if (stopNow(stopRequested))
                return ContentCopy::Stopped;
            sinceAsked = 0;
        }
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got == 0) {
            tell(bytesWritten, sinceAsked);
            return ContentCopy::Done;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ContentCopy::Failed;
        }
        sinceAsked += got;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(target, buffer + written, static_cast<size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return ContentCopy::Failed;
            }
            written += put;
        }
    }
}

// Lets the kernel copy (and share extents where the file system can); falls
// back to reading and writing where it cannot, e.g. across file systems.
ContentCopy copyContent(int source, int target, off_t size, const std::function<bool()> &stopRequested,
                        const std::function<void(qint64)> &bytesWritten)
{
    off_t copied = 0;
    while (copied < size) {
        if (copied > 0 && stopNow(stopRequested))
            return ContentCopy::Stopped;
        const off_t piece = std::min(pieceSize, size - copied);
        const ssize_t step = ::copy_file_range(source, nullptr, target, nullptr, static_cast<size_t>(piece), 0);
        if (step > 0) {
            copied += step;
            tell(bytesWritten, step);
            continue;
        }
        if (step == 0)
            return ContentCopy::Done;  // the source shrank while being copied
        if (errno == EINTR)
            continue;
        if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return copyByReading(source, target, stopRequested, bytesWritten);
        return ContentCopy::Failed;
    }
    return ContentCopy::Done;
}

} // namespace

// The same outcome as QFile::copy (never replaces, keeps the permissions) in
// the few calls cp makes: one open and stat of the source, an exclusive
// create of the target, the copy, the permissions.
FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath,
                                 const std::function<bool()> &stopRequested, QString *failureReason,
                                 const std::function<void(qint64)> &bytesWritten)
{
    const auto failed = [failureReason](FileCopyResult result, int error) {
        if (failureReason)
            *failureReason = QString::fromUtf8(systemErrorText(static_cast<unsigned long>(error)).c_str());
        return result;
    };
    const QByteArray sourceName = QFile::encodeName(sourcePath);
    const QByteArray targetName = QFile::encodeName(targetPath);

    const Descriptor source(::open(sourceName.constData(), O_RDONLY | O_CLOEXEC));
    if (!source.isOpen())
        return failed(FileCopyResult::Failed, errno);
    struct stat status;
    if (::fstat(source.get(), &status) != 0)
        return failed(FileCopyResult::Failed, errno);
    if (!S_ISREG(status.st_mode))
        return failed(FileCopyResult::Failed, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);

    const mode_t permissions = status.st_mode & 07777;
    const Descriptor target(::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions));
    if (!target.isOpen())
        return failed(errno == EEXIST ? FileCopyResult::TargetExists : FileCopyResult::Failed, errno);

    // The mask of the process may have narrowed the permissions at creation.
    const ContentCopy content = copyContent(source.get(), target.get(), status.st_size, stopRequested, bytesWritten);
    if (content == ContentCopy::Done && ::fchmod(target.get(), permissions) == 0)
        return FileCopyResult::Copied;
    const int error = errno;
    ::unlink(targetName.constData());
    if (content == ContentCopy::Stopped)
        return FileCopyResult::Stopped;
    return failed(FileCopyResult::Failed, error);
}
