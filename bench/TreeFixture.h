#pragma once

#include <QString>

// The shape of a generated tree: `folders` folders under the root, each with
// `filesPerFolder` files whose sizes are spread evenly over
// [minBytes, maxBytes].
struct TreeShape
{
    int folders = 1;
    int filesPerFolder = 1;
    qint64 minBytes = 1;
    qint64 maxBytes = 1;

    int fileCount() const { return folders * filesPerFolder; }
    QString describe() const;
};

// Writes a tree of that shape at `root` (which must not exist yet). Contents
// are fixed bytes: neither side of a comparison gains from compression or
// sparse files.
void writeTree(const QString &root, const TreeShape &shape);
