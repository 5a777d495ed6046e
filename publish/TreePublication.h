#pragma once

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

    // The source holds a repository, and the target still serves the one it
    // had before.
    bool updateInformationUnchanged() const { return updateListsInSource > 0 && updateListsPublished == 0; }
};

// Publishes the files of sourceDir that match the patterns (hidden entries
// skipped) to the same places under targetDir, which is read by others while
// this runs. No reader ever finds a partly written file under its real name,
// and a repository's Updates.xml and its metadata archives are written only
// after every other file arrived: once anything has failed they are held
// back, so that the target keeps the last repository that was complete.
// Logs "copy <source path> <1|0>" for every file it tries; files held back
// and files in folders that could not be made get no line. stopRequested is
// asked before every file and between the pieces of a large one: once it
// answers yes nothing more is written (a file cut short is removed), so the
// metadata of a stopped publication is held back as after a failure.
// bytesDone, when given, hears the bytes of every file tried, as its pieces
// are written, and for a file that failed what was not written: the bytes
// treeBytes counts, less the files never tried.
PublicationReport publishTree(const QString &sourceDir, const QString &targetDir, const QStringList &patterns,
                              LogSink &log, const std::function<bool()> &stopRequested = {},
                              const std::function<void(qint64)> &bytesDone = {});
