#pragma once

#include <QString>
#include <QStringList>

class QFileInfo;

// What a walk through a folder tree meets, told to the one who walks.
class TreeVisitor
{
public:
    virtual ~TreeVisitor() = default;

    // A file whose name matches the patterns; relativePath is below the top.
    virtual void file(const QString &relativePath, const QFileInfo &entry) = 0;

    // A sub-folder, before anything in it; false leaves it out.
    virtual bool enterFolder(const QString &relativePath) = 0;

    // A folder whose entries cannot be listed (no right to read it, a broken
    // disk), with the system's words for why; relativePath is below the
    // top, empty for the top itself. The walk goes on past it.
    virtual void unreadableFolder(const QString &relativePath, const QString &reason) = 0;

    // Asked before every entry: yes ends the walk there.
    virtual bool stopRequested() { return false; }
};

// Walks a folder tree the way the copy and the upload read it: hidden
// entries are passed over; in each folder its matching files come first, in
// name order with letter case ignored, then its sub-folders, each entered
// before the next; an empty pattern list matches every file.
//
// A link to a folder is followed, except one that leads back to a folder on
// the way down (it would walk without end) or to avoidLocation (the copy's
// own target inside its source). A Windows shortcut is a file even when Qt
// lists it as a folder: it may point anywhere, a whole drive included.
void walkTree(const QString &topFolder, const QStringList &patterns, TreeVisitor &visitor,
              const QString &avoidLocation = QString());

// Where a folder really is, so that two names of one folder are recognised:
// its canonical path, or where the file system cannot resolve it (a share),
// the cleaned absolute path.
QString realFolderLocation(const QFileInfo &folder);
