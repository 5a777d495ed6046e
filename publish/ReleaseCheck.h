#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class LogSink;
struct StagingLayout;

// The verdict on a staging folder's output before anything of it leaves.
struct ReleaseCheck
{
    enum class Verdict {
        Passed,   // output is what a complete run left, and its repository is whole
        Refused,  // it is not; the lines said why
        Stopped,  // stopRequested answered yes before the check was done
    };

    Verdict verdict = Verdict::Refused;
    // SHA-256 of every file of output, by its path below output: once the
    // check has passed, what the upload compares the share's files with.
    QHash<QString, QByteArray> sha256;
};

// Reads the release record the last complete run left in the staging
// folder, reads every file of output against it (size and SHA-256), and
// checks every archive that output/repository/Updates.xml names: it must be
// there, not empty, with the SHA-1 the index states and the one its ".sha1"
// file states. Refuses, with a line for each thing that is wrong and a
// closing line, when there is no record, the record is not that of a
// complete run, a file is missing, added or changed since the run, or an
// archive does not match. Reads, never writes.
ReleaseCheck checkReleaseBeforeUpload(const StagingLayout &layout, LogSink &log,
                                      const std::function<bool()> &stopRequested = {});
