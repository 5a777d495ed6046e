#pragma once

#include "publish/FilePublishing.h"

#include <QHash>
#include <QString>

#include <functional>

class LogSink;
struct StagingLayout;

// The verdict on a staging folder's output before anything of it leaves.
struct ReleaseCheck
{
    enum class Verdict {
        Passed,   // output is what a complete run left, as far as names and sizes tell, and its repository whole
        Refused,  // it is not; the lines said why
        Stopped,  // stopRequested answered yes before the check was done
    };

    Verdict verdict = Verdict::Refused;
    // What every file of output must be, by its path below output: its
    // SHA-256 as the record states it and, for an archive that the
    // repository's Updates.xml names, the SHA-1 stated for it. The upload
    // hashes each file as it writes it and publishes none that differs.
    QHash<QString, ExpectedContent> expected;
    // The size of every file of output, by its path below output.
    QHash<QString, qint64> sizes;
    // The release this output is: the version its repository states for
    // the product, or without a repository the record's version string.
    QString version;
};

// Reads the release record the last complete run left in the staging
// folder and compares output with it by name and size, and checks that
// every archive output/repository/Updates.xml names is there, not empty,
// with its ".sha1" beside it where it has one. Refuses, with a line for each
// thing that is wrong and a closing line, when there is no record, the
// record is not that of a complete run, a file is missing, added or of
// another size since the run, or an archive is missing or empty. Reads only
// the record, Updates.xml and the ".sha1" files: the bytes of the release
// are checked as they are written (see publishTree), in the one read the
// upload makes of them.
ReleaseCheck checkReleaseBeforeUpload(const StagingLayout &layout, LogSink &log,
                                      const std::function<bool()> &stopRequested = {});
