#pragma once

#include "fsutil/FileDigest.h"
#include "packaging/PackagingWorld.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// What became of an upload that was asked for: the console command's
// `package --upload` and `upload`, each with a report of its own.
struct UploadNote
{
    // "uploaded", "skipped" (the run did not complete, so nothing was sent),
    // "incomplete", "connection-refused", "refused", "nothing-to-upload",
    // "not-configured" or "cancelled".
    QString outcome;
    QString endingLine;  // the upload's last line, or the line that skipped it
};

// One file of output/ as a run left it.
struct RecordedFile
{
    QString path;  // relative to output/, with "/"
    qint64 size = 0;
    QByteArray sha256;  // lower-case hexadecimal
};

// What a packaging run made and how it ended. A run that ends with
// "打包完成,可上传至服务器" writes it into the staging folder, beside output/
// and never uploaded; the upload then publishes output/ only when it is
// still exactly what the record lists. The console command writes the same
// record for any ending with `package --report FILE`. The JSON form is
// described in the README.
struct ReleaseRecord
{
    RunEnding ending = RunEnding::Stopped;
    QString endingLine;       // the run's last line
    QStringList failedSteps;  // for a run that ended with failed steps
    QString versionString;    // "V1.5.<source version>"; empty when the run stopped before it
    QString sourceVersion;    // what git describe --tags said
    QDate releaseDate;        // the date stamped into package.xml
    QDateTime finished;       // when the run ended
    QString sourceCommit;     // git rev-parse HEAD; empty where git could not tell
    QString sourceTree;
    QString productExecutable;
    QString stagingFolder;
    bool online = true;
    bool offline = true;
    std::optional<int> compressionLevel;  // none: the installer tools' own default
    // Every file of output/ for a run that went through all its stages;
    // none for one that stopped or was cancelled on the way.
    std::optional<QVector<RecordedFile>> files;
    // None when no upload was asked for; the record a run leaves in the
    // staging folder is written before any upload and never has one.
    std::optional<UploadNote> upload;

    // Only a run that completed leaves something worth publishing.
    bool complete() const { return ending == RunEnding::Completed; }
};

// The last line of a text appended to a log, as a record's endingLine keeps
// it: line breaks at its end aside.
QString lastLineOf(const QString &text);

// The record's file in a staging folder is StagingLayout::record.
QByteArray releaseRecordJson(const ReleaseRecord &record);

// Writes the record in one step: a reader finds the previous file or the
// whole new one, never a part. False when it could not be written.
bool writeReleaseRecord(const QString &path, const ReleaseRecord &record);

// A record read back, or what stands in the way.
struct RecordReading
{
    enum class Result { Read, Missing, Unreadable };

    Result result = Result::Missing;
    ReleaseRecord record;
};

RecordReading readReleaseRecord(const QString &path);

// One file of a folder, read through.
struct ListedFile
{
    QString path;  // relative to the folder, with "/"
    FileDigest digest;
};

// Every file below a folder, in the order the upload walks it (hidden
// entries passed over, as the upload passes them over), each read once for
// its SHA-256, and for its SHA-1 too where alsoSha1 says so of its path.
// Files are read on every core at once. A file that alreadyRead lists is
// taken from there as it is, not read again: for a folder that changed
// only by files added since.
struct FolderListing
{
    QVector<ListedFile> files;  // the files that could be read
    QStringList unreadable;     // the paths of those that could not
    bool stopped = false;       // stopRequested answered yes; the listing is partial
};

FolderListing listFolderWithDigests(const QString &folder, const std::function<bool()> &stopRequested = {},
                                    const std::function<bool(const QString &)> &alsoSha1 = {},
                                    const FolderListing *alreadyRead = nullptr);

// The listing's readable files as a record keeps them.
QVector<RecordedFile> recordedFiles(const FolderListing &listing);
