#include "fsutil/DirectoryClearing.h"

#include <QFile>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int removeContents(int folder, const std::function<void(qint64)> &removed)
{
    int left = 0;
    for (const Entry &entry : listEntries(folder)) {
        const char *const name = entry.name.c_str();
        if (!entry.isFolder) {
            if (::unlinkat(folder, name, 0) != 0)
                ++left;
            else if (removed)
                removed(1);
            continue;
        }
        makeFolderWritable(folder, name);
        const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            left += removeContents(child, removed);
            ::close(child);
        }
        // Fails, and keeps the folder, when something inside refused to go.
        if (::unlinkat(folder, name, AT_REMOVEDIR) != 0)
            ++left;
        else if (removed)
            removed(1);
    }
    return left;
}

} // namespace

// The calls rm -rf makes, relative to each folder: links (to folders too)
// are unlinked, never followed.
ClearingReport emptyDirectory(const QString &dirPath, const std::function<void(qint64)> &entriesRemoved)
{
    const QByteArray path = QFile::encodeName(dirPath);
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        // A folder that is there but cannot be opened keeps whatever it holds.
        struct stat status;
        const bool isFolder = ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
        return {isFolder ? 1 : 0};
    }
    const int left = removeContents(folder, entriesRemoved);
    ::close(folder);
    return {left};
}
