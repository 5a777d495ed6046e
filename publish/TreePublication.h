#pragma once

#include "publish/FilePublishing.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <functional>

class LogSink;

// What one publication did, for a caller that must not claim more than
// happened.
struct PublicationReport
{
    bool sourceFound = false;    // the source was an existing folder
    bool targetReady = false;    // the target folder existed or was made
    int filesPublished = 0;
    int filesFailed = 0;         // tried and failed, or inside a folder that could not be made
    int foldersSkipped = 0;      // target folders that could not be made
    int updateListsInSource = 0;
    int updateListsPublished = 0;
    bool stopped = false;        // stopRequested answered yes; no file was written after that
    // Files written over other content under the same name that an
    // Updates.xml in the target described before the publication: from then
    // on that Updates.xml may state what those files no longer are, until
    // the new one is in place. Relative paths.
    QStringList replacedDescribed;

    // The source holds a repository, and the target still serves the one it
    // had before, untouched.
    bool updateInformationUnchanged() const
    {
        return updateListsInSource > 0 && updateListsPublished == 0 && replacedDescribed.isEmpty();
    }
};

// Publishes the files of sourceDir that match the patterns (hidden entries
// skipped) to the same places under targetDir, which is read by others while
// this runs. No reader ever finds a partly written file under its real name.
//
// A file that targetDir already holds with the same content is not written
// again ("copy <source path> unchanged"): an archive whose ".sha1" beside it
// says the same on both sides and whose size agrees, any other file whose
// size and SHA-256 agree. Files with new names go first, then the files that
// replace other content under the same name, then a repository's metadata
// archives, and its Updates.xml last. Once anything has failed, the
// replacements and the metadata are held back, so that the target keeps
// the last repository that was complete.
//
// Logs "copy <source path> <1|0>" for every file it tries; files held back
// and files in folders that could not be made get no line. stopRequested is
// asked before every file and between the pieces of a large one: once it
// answers yes nothing more is written (a file cut short is removed), so the
// metadata of a stopped publication is held back as after a failure.
// expected, by relative path, holds what each file's bytes must be: the
// bytes are hashed as they are written, and a file whose bytes are not the
// expected ones is not put in place and counts as failed, with a line that
// names it. Its SHA-256 also stands for the source's when a file on the
// target is compared with it. With verifyArchives an archive on the target
// is read in full to judge it unchanged, and not only by its ".sha1", so
// that an archive damaged on the target without its size changing is
// written again. bytesDone, when given, hears the bytes of every
// file tried, as its pieces are written, and for a file that failed or was
// left as it is what was not written: the bytes treeBytes counts, less the
// files never tried.
PublicationReport publishTree(const QString &sourceDir, const QString &targetDir, const QStringList &patterns,
                              LogSink &log, const std::function<bool()> &stopRequested = {},
                              const QHash<QString, ExpectedContent> &expected = {},
                              const std::function<void(qint64)> &bytesDone = {}, bool verifyArchives = false);
