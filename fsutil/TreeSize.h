#pragma once

#include <QStringList>

#include <functional>

// Sizes counted before file work begins, so that its progress can be told
// as a part of a whole. They cost a listing of the tree, which the work's
// own listing then finds in the file system's cache.

// Bytes of the files a copy or an upload of topFolder would read: the one
// tree walker's files, with the same patterns and the same folder avoided
// as the copy (see walkTree). Stops early, with what it has counted, once
// stopRequested answers yes.
qint64 treeBytes(const QString &topFolder, const QStringList &patterns, const QString &avoidLocation = QString(),
                 const std::function<bool()> &stopRequested = {});

// Files, links and folders inside folder, hidden ones included and links
// never followed, except an entry named keptName directly inside it: what
// emptying it removes (see emptyDirectory).
qint64 entriesToEmpty(const QString &folder, const QString &keptName = QString());
