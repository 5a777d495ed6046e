#pragma once

#include <QString>

#include <filesystem>

class QFileInfo;

// The tool's words for paths. Paths are text in forward-slash form; network
// shares begin with "//".

// A folder and a relative name joined by one "/". A folder that already ends
// in "/" (a root such as "/" or "C:/") gets none added; an empty folder names
// the working directory, so the name is returned alone.
QString joinPath(const QString &folder, const QString &name);

// The folder part of a relative path: "repository/Updates.xml" gives
// "repository", a name alone gives "", as joinPath takes it back.
QString folderOfRelative(const QString &relativePath);

// The path made absolute, against baseFolder when it is relative (against
// the working directory when baseFolder is empty), and cleaned of ".", ".."
// and doubled or trailing separators. Links are not resolved. An empty path
// stays empty: it names nothing, and must not turn into some folder that a
// caller might then empty.
QString absoluteCleanPath(const QString &path, const QString &baseFolder = QString());

// Where a path leads once the file system has had its say: absolute (a
// relative path is taken from baseFolder, or the working directory when that
// is empty), with forward slashes, and with
// the part that exists resolved by the operating system (links, junctions
// and ".." after a link). The part that does not exist yet is cleaned as
// text, since nothing there can redirect it.
QString resolvedPath(const QString &path, const QString &baseFolder);

// The typed path made absolute the way the operating system makes it when
// a program opens it (relative paths start at the process's working
// directory; on Windows also drive-relative "C:x" and trailing dots and
// blanks), with forward slashes. Empty for an empty text and for a form the
// tool does not judge (a device path such as "\\.\C:\x"): such a path
// must never be taken for some other folder.
QString systemAbsolutePath(const QString &typedPath);

// Whether the path is the root of a file system: "/", a drive ("C:/") or,
// on Windows, the top of a network share ("//server/share" or "//server").
bool isRoot(const QString &path);

// Whether folder is path itself or one of the folders above it. Both are
// compared absolute and clean, with letter case as the platform's file
// system treats it.
bool holds(const QString &folder, const QString &path);

// The path as the standard library takes it, whatever the characters in it.
std::filesystem::path toFileSystemPath(const QString &path);

// A symbolic link or a junction; on Windows Qt also counts a .lnk shortcut
// as a link. Qt reports a link to a folder as a folder too, and following
// one would reach files that belong elsewhere.
bool isLink(const QFileInfo &entry);
