#pragma once

#include <QString>

// Links of the kinds each system has, for tests of copying and emptying.

// A link to a folder that the file system itself follows: a symbolic link
// on Unix, a directory symbolic link on Windows (which wine cannot make:
// false then, and the test skips).
bool linkFolder(const QString &target, const QString &linkPath);

// A link made the way Qt makes one (QFile::link): a symbolic link on Unix,
// a shortcut on Windows, whose name must end in ".lnk" to count as one, so
// the suffix is added there. Returns the link's path, empty on failure.
QString qtLink(const QString &target, const QString &linkPathWithoutSuffix);

// A Windows shortcut at path (which ends in ".lnk"). Elsewhere a file of that
// name is just a file, and the test writes one.
bool makeShortcut(const QString &target, const QString &path);
