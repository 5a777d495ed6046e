#pragma once

#include <QStringList>

#include <functional>

class LogSink;

// What one tree copy did, for callers that must not claim more than happened.
struct CopyReport
{
    bool sourceFound = false;  // the source was an existing folder
    bool targetReady = false;  // the top target folder existed or was made
    bool stopped = false;      // stopRequested answered yes before the copy was through
    int filesCopied = 0;
    int filesFailed = 0;       // every copy line that ends in 0
    int foldersSkipped = 0;    // sub-folders whose target could not be made
    // Paths below the source of what did not arrive for another reason than
    // a target file left in place on purpose (overwrite off): files whose
    // copy failed, and sub-folders that could not be made or read (with a
    // trailing "/"; the source itself by its name), in the order met.
    QStringList failures;
};

// Copies every file of sourceDir and its non-hidden sub-folders whose name
// matches one of the patterns (case ignored; an empty list matches every
// visible file) to the same place under targetDir, one "copy <source path>
// <1|0>" line per file, a folder's files in name order before its sub-folders.
// A file that failed, and a folder of the source that could not be listed
// (its own "copy <folder path> 0"), get a second line with the system's
// reason.
// Every visited folder is made in the target, also when it receives no file.
// With overwrite an existing target file is removed first; without it the
// copy of that file fails. atEachFolder runs first for every folder visited,
// also for a missing source. stopRequested is asked before every entry and
// between the pieces of a large file: once it answers yes the copy ends
// there, and a file cut short is removed. bytesDone, when given, hears the
// bytes of every file dealt with, as the pieces are written, and for a
// file refused or failed what was not written: the bytes treeBytes counts.
//
// Links to folders are followed, except one that leads back to a folder being
// copied, and a target lying inside the source is not copied into itself.
// The line after a failed copy's "copy ... 0": the system's reason.
QString copyFailureReasonLine(const QString &reason);

CopyReport copyDirectoryTree(const QString &sourceDir, const QString &targetDir,
                             const QStringList &patterns, bool overwrite, LogSink &log,
                             const std::function<void()> &atEachFolder = {},
                             const std::function<bool()> &stopRequested = {},
                             const std::function<void(qint64)> &bytesDone = {});
