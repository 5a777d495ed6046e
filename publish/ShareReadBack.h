#pragma once

#include <QHash>
#include <QString>

#include <functional>

class LogSink;

// How the repository on the share read back.
enum class ReadBack {
    Whole,    // every file its Updates.xml names is there and as stated
    Damaged,  // not; a line named each file
    Stopped,  // stopRequested answered yes
};

// Reads back the repository in repositoryFolder on the share, as an installer would find it: every archive it names must be
// there; a metadata archive is read and must have the SHA-1 Updates.xml
// states; a data archive must have its ".sha1" beside it and, where
// uploadedSizes (by path below the repository folder) knows it, the size
// of the file uploaded. With readArchivesInFull a data archive is read too
// and must have the SHA-1 its ".sha1" states. Writes nothing.
ReadBack readBackRepository(const QString &repositoryFolder, const QHash<QString, qint64> &uploadedSizes,
                            bool readArchivesInFull, LogSink &log, const std::function<bool()> &stopRequested = {});
