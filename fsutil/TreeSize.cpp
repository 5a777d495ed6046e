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

qint64 entriesToEmpty(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    // Without FollowSymlinks the iterator lists a link (and on Windows a
    // junction or a shortcut) as one entry and does not go behind it, as
    // the emptying does not.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    qint64 count = 0;
    while (entries.hasNext()) {
        entries.next();
        ++count;
    }
    return count;
}
