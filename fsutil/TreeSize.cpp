#include "fsutil/TreeSize.h"

#include "fsutil/TreeWalk.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

class ByteCount : public TreeVisitor
{
public:
    explicit ByteCount(const std::function<bool()> &stopRequested)
        : m_stopRequested(stopRequested)
    {
    }

    void file(const QString &, const QFileInfo &entry) override { bytes += entry.size(); }
    bool enterFolder(const QString &) override { return true; }
    // Its files are not copied either: the copy reports it as failed.
    void unreadableFolder(const QString &, const QString &) override {}
    bool stopRequested() override { return m_stopRequested && m_stopRequested(); }

    qint64 bytes = 0;

private:
    const std::function<bool()> &m_stopRequested;
};

} // namespace

qint64 treeBytes(const QString &topFolder, const QStringList &patterns, const QString &avoidLocation,
                 const std::function<bool()> &stopRequested)
{
    ByteCount count(stopRequested);
    walkTree(topFolder, patterns, count, avoidLocation);
    return count.bytes;
}

qint64 entriesToEmpty(const QString &folder, const QString &keptName)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    qint64 count = 0;
    const QFileInfoList top = QDir(folder).entryInfoList(everything, QDir::NoSort);
    for (const QFileInfo &entry : top) {
        if (!keptName.isEmpty() && entry.fileName() == keptName)
            continue;
        ++count;
        if (!entry.isDir() || entry.isSymLink())
            continue;
        // Without FollowSymlinks the iterator lists a link (and on Windows a
        // junction or a shortcut) as one entry and does not go behind it, as
        // the emptying does not.
        QDirIterator inside(entry.filePath(), everything, QDirIterator::Subdirectories);
        while (inside.hasNext()) {
            inside.next();
            ++count;
        }
    }
    return count;
}
