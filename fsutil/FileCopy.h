#pragma once

class QString;

// How one single-file copy ended.
enum class FileCopyResult {
    Copied,
    TargetExists,  // refused: something is already there, and it stays
    Failed,        // the source is missing or unreadable, or the write failed
};

// Copies one file to a full target path, never replacing what is there.
// Keeps the source's permissions. Unlike QFile::copy it does not force every file to
// disk, which costs more than the copy itself on a tree of small files.
// Nor does it write through a temporary file: a copy that fails halfway (a
// full disk) reports false, and may leave a partial target behind where the
// platform's copy call does (the POSIX implementation removes it).
FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath);
