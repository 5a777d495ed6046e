#pragma once

class QString;

// Copies one file to a full target path, never replacing what is there.
// Fails when the target exists or the source cannot be read; keeps the
// source's permissions. Unlike QFile::copy it does not force every file to
// disk, which costs more than the copy itself on a tree of small files.
// Nor does it write through a temporary file: a copy that fails halfway (a
// full disk) reports false, and may leave a partial target behind where the
// platform's copy call does (the POSIX implementation removes it).
bool copyFileNoReplace(const QString &sourcePath, const QString &targetPath);
