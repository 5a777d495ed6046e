#pragma once

#include <QString>

// Where a path leads once the file system has had its say: absolute (a
// relative path is taken from baseFolder), with forward slashes, and with
// the part that exists resolved by the operating system (links, junctions
// and ".." after a link). The part that does not exist yet is cleaned as
// text, since nothing there can redirect it.
QString resolvedPath(const QString &path, const QString &baseFolder);
