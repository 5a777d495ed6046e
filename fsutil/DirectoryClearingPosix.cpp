#include "fsutil/DirectoryClearing.h"

#include <QFile>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry
{
    std::string name;
    bool isFolder;  // a real folder: links are never followed
};

// The names are read before anything is removed, so that removals do not
// disturb the listing.
std::vector<Entry> listEntries(int folder)
{
    std::vector<Entry> entries;
    const int listing = ::dup(folder);
    if (listing < 0)
        return entries;
    DIR *const stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return entries;
    }
    while (const dirent *entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status;
            isFolder = ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(status.st_mode);
        }
        entries.push_back({name, isFolder});
    }
    ::closedir(stream);
    return entries;
}

// A folder that is read-only for its owner can neither be listed nor have
// entries removed. The staging tree is the tool's own, so the mark goes;
// the entry was just seen as a real folder, so the change follows no link.
void makeFolderWritable(int parent, const char *name)
{
    struct stat status;
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return;
    const mode_t needed = S_IRUSR | S_IWUSR | S_IXUSR;
    if ((status.st_mode & needed) != needed)
        ::fchmodat(parent, name, (status.st_mode & 07777) | needed, 0);
}

// Which mount a folder belongs to. A bind mount of a folder of the same file
// system has the same device, so the mount's own number is asked for where
// the kernel has it.
struct MountOf
{
    std::uint64_t device = 0;
    std::uint64_t mount = 0;
    bool hasMountNumber = false;

    bool sameAs(const MountOf &other) const
    {
        if (device != other.device)
            return false;
        return !hasMountNumber || !other.hasMountNumber || mount == other.mount;
    }
};

std::optional<MountOf> mountOf(int folder)
{
    struct statx status;
    if (::statx(folder, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &status) == 0) {
        return MountOf{::makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_mnt_id,
                       (status.stx_mask & STATX_MNT_ID) != 0};
    }
    struct stat fallback;
    if (::fstat(folder, &fallback) != 0)
        return std::nullopt;
    return MountOf{static_cast<std::uint64_t>(fallback.st_dev), 0, false};
}

class Emptying
{
public:
    Emptying(const MountOf &ownMount, const std::string &keptName, const std::function<void(qint64)> &removed)
        : m_ownMount(ownMount), m_keptName(keptName), m_removed(removed)
    {
    }

    int removeContents(int folder, bool atTop) const;

private:
    const MountOf m_ownMount;
    const std::string m_keptName;
    const std::function<void(qint64)> &m_removed;
};

int Emptying::removeContents(int folder, bool atTop) const
{
    int left = 0;
    for (const Entry &entry : listEntries(folder)) {
        if (atTop && !m_keptName.empty() && entry.name == m_keptName)
            continue;
        const char *const name = entry.name.c_str();
        if (!entry.isFolder) {
            if (::unlinkat(folder, name, 0) != 0)
                ++left;
            else if (m_removed)
                m_removed(1);
            continue;
        }
        makeFolderWritable(folder, name);
        const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            // Another file system mounted here is not the tool's own, nor is
            // a second mount of some other folder: it stays whole, and
            // counts as left.
            const auto mount = mountOf(child);
            if (!mount || !mount->sameAs(m_ownMount)) {
                ::close(child);
                ++left;
                continue;
            }
            left += removeContents(child, false);
            ::close(child);
        }
        // Fails, and keeps the folder, when something inside refused to go.
        if (::unlinkat(folder, name, AT_REMOVEDIR) != 0)
            ++left;
        else if (m_removed)
            m_removed(1);
    }
    return left;
}

} // namespace

// The calls rm -rf makes, relative to each folder: links (to folders too)
// are unlinked, never followed.
ClearingReport emptyDirectory(const QString &dirPath, const QString &keptName,
                              const std::function<void(qint64)> &entriesRemoved)
{
    const QByteArray path = QFile::encodeName(dirPath);
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        // A folder that is there but cannot be opened keeps whatever it holds.
        struct stat status;
        const bool isFolder = ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
        return {isFolder ? 1 : 0};
    }
    const auto ownMount = mountOf(folder);
    if (!ownMount) {
        ::close(folder);
        return {1};
    }
    const int left = Emptying(*ownMount, QFile::encodeName(keptName).toStdString(), entriesRemoved)
                         .removeContents(folder, true);
    ::close(folder);
    return {left};
}
