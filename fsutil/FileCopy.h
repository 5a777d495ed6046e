#pragma once

#include <QtGlobal>

#include <functional>

class QString;

// How one single-file copy ended.
enum class FileCopyResult {
    Copied,
    TargetExists,  // refused: something is already there, and it stays
    Failed,        // the source is missing or unreadable, or the write failed
    Stopped,       // stopRequested answered yes; the partial target is gone
};

// Copies one file to a full target path, never replacing what is there.
// Keeps the source's permissions. Unlike QFile::copy it does not force every file to
// disk, which costs more than the copy itself on a tree of small files.
// A copy that fails halfway (a full disk) removes its partial target.
// The file goes in pieces of a few MiB, and stopRequested is asked between
// two of them, so that a stop during a file of gigabytes ends the copy at
// once instead of after the file.
//
// When the copy fails or finds the target there, failureReason (if given)
// receives the system's words for why. bytesWritten, when given, hears the
// size of every piece once it is written; a copy that ends early has told
// only what it wrote.
FileCopyResult copyFileNoReplace(const QString &sourcePath, const QString &targetPath,
                                 const std::function<bool()> &stopRequested = {}, QString *failureReason = nullptr,
                                 const std::function<void(qint64)> &bytesWritten = {});
