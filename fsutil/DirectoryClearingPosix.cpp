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

void removeContents(int folder)
{
    for (const Entry &entry : listEntries(folder)) {
        if (!entry.isFolder) {
            ::unlinkat(folder, entry.name.c_str(), 0);
            continue;
        }
        const int child = ::openat(folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            removeContents(child);
            ::close(child);
        }
        // Fails, and keeps the folder, when something inside refused to go.
        ::unlinkat(folder, entry.name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

// The calls rm -rf makes, relative to each folder: links (to folders too)
// are unlinked, never followed.
void emptyDirectory(const QString &dirPath)
{
    const int folder = ::open(QFile::encodeName(dirPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    removeContents(folder);
    ::close(folder);
}
