#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small trees of files for tests that copy, empty or prune folders.
namespace FileTree {

// Writes a file at root/relativePath, making the folders on the way.
void writeFile(const QString &root, const QString &relativePath, const QByteArray &content = "x");

// Writes a file at a full path, making the folders on the way.
void writeFileAt(const QString &path, const QByteArray &content = "x");

QByteArray readFile(const QString &path);

// Every entry under root, hidden ones included, as relative paths in sorted
// order; folders end in "/". Links are listed, never followed. A missing root
// gives an empty list.
QStringList entries(const QString &root);

// Every file under root, hidden ones included, as relative paths in sorted
// order; folders themselves are not listed.
QStringList filesBelow(const QString &root);

// A file's path below a staging folder where the product's plug-ins go,
// deeper than Windows' old limit of 260 characters for a whole path.
QString pathPastTheOldWindowsLimit();

} // namespace FileTree
