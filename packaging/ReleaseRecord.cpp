/*
 * Keeps the outcome of a run as a JSON file and reads it back, refusing a record that is damaged,
 * of another format or at odds with itself. It also lists a folder with the digest of each file,
 * and recordedFiles turns such a listing into the file list a record carries. Writing and reading
 * share the key names, the marker and the table of endings, so a change on one side has to be made
 * on the other. A listing can take over digests from an earlier one and then hashes only the files
 * that one lacks.
 */
#include "packaging/ReleaseRecord.h"

#include "fsutil/FileDigests.h"
#include "fsutil/FilePaths.h"
#include "fsutil/TreeWalk.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

namespace {

// Bumped when a field changes its meaning, so that an older upload never
// trusts a record it would read wrongly.
constexpr int recordFormat = 1;

// Written into each record and compared on reading, so changing the text makes every existing
// record unreadable.
const QString recordKind = QStringLiteral("Starlingcraft release record");

struct EndingName
{
    RunEnding ending;
    const char *name;
};

// Used in both directions, by nameOf and endingNamed. The names are part of the file format:
// renaming one makes records that hold the old name unreadable.
constexpr EndingName endingNames[] = {
    {RunEnding::Completed, "completed"},
    {RunEnding::StepsFailed, "steps-failed"},
    {RunEnding::Stopped, "stopped"},
    {RunEnding::Cancelled, "cancelled"},
};

QString nameOf(RunEnding ending)
{
    for (const EndingName &entry : endingNames) {
        if (entry.ending == ending)
            return QLatin1String(entry.name);
    }
    // An ending missing from the table is written as stopped, so that it can never pass for a
    // completed run.
    return QStringLiteral("stopped");
}

// An unknown name is not mapped to some default ending. readReleaseRecord refuses the whole record
// instead.
std::optional<RunEnding> endingNamed(const QString &name)
{
    for (const EndingName &entry : endingNames) {
        if (name == QLatin1String(entry.name))
            return entry.ending;
    }
    return std::nullopt;
}

// Empty text becomes null, and null read with toString is empty again, so the value survives the
// round trip.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject fileObject(const RecordedFile &file)
{
    return QJsonObject{
        {QStringLiteral("path"), file.path},
        // A double holds every size below 8 PiB exactly.
        {QStringLiteral("size"), static_cast<double>(file.size)},
        {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)},
    };
}

bool isSha256(const QString &text)
{
    // Only lowercase digits match, 64 of them. A digest in capitals is refused, because digests
    // are compared as text and would differ from an equal one in lowercase.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

std::optional<RecordedFile> fileFrom(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue size = object.value(QStringLiteral("size"));
    const QString sha256 = object.value(QStringLiteral("sha256")).toString();
    // A value that is no JSON object becomes an empty object and fails here for want of a path. A
    // size of 0 is allowed, as files may be empty.
    if (!path.isString() || path.toString().isEmpty() || !size.isDouble() || size.toDouble() < 0 || !isSha256(sha256))
        return std::nullopt;
    return RecordedFile{path.toString(), static_cast<qint64>(size.toDouble()), sha256.toLatin1()};
}

// Gathers names during the walk and reads no file, so that the hashing can afterwards be spread
// over several threads.
class FileCollector : public TreeVisitor
{
public:
    // Only a reference to the function is kept, so it has to outlive the collector. An empty
    // function means that the walk is never stopped.
    explicit FileCollector(const std::function<bool()> &stopRequested) : m_stopRequested(stopRequested) {}

    void file(const QString &relativePath, const QFileInfo &) override { files.append(relativePath); }
    bool enterFolder(const QString &) override { return true; }
    bool stopRequested() override { return m_stopRequested && m_stopRequested(); }

    // Its files cannot be listed, so neither recorded nor checked: the
    // folder counts as one unreadable entry.
    void unreadableFolder(const QString &relativePath, const QString &) override
    {
        // The slash at the end tells a folder from a file in the list of unreadable entries.
        unreadableFolders.append(relativePath + QLatin1Char('/'));
    }

    QStringList files;
    QStringList unreadableFolders;

private:
    const std::function<bool()> &m_stopRequested;
};

} // namespace

QString lastLineOf(const QString &text)
{
    // Line breaks at the end are removed first, as otherwise the last section would be empty. The
    // lines "one" and "two" followed by two line breaks give "two"; empty text gives empty text.
    QString trimmed = text;
    while (trimmed.endsWith(QLatin1Char('\n')) || trimmed.endsWith(QLatin1Char('\r')))
        trimmed.chop(1);
    return trimmed.section(QLatin1Char('\n'), -1);
}

QByteArray releaseRecordJson(const ReleaseRecord &record)
{
    // Null says that the files were not listed, an empty array that there were none. Reading keeps
    // the two apart.
    QJsonValue files(QJsonValue::Null);
    if (record.files) {
        QJsonArray list;
        for (const RecordedFile &file : *record.files)
            list.append(fileObject(file));
        files = list;
    }
    const QJsonObject options{
        {QStringLiteral("online"), record.online},
        {QStringLiteral("offline"), record.offline},
        {QStringLiteral("compression"),
         record.compressionLevel ? QJsonValue(*record.compressionLevel) : QJsonValue(QJsonValue::Null)},
    };
    // complete and ending are both written although one follows from the other, which lets
    // readReleaseRecord notice when they disagree.
    const QJsonObject object{
        {QStringLiteral("record"), recordKind},
        {QStringLiteral("format"), recordFormat},
        {QStringLiteral("complete"), record.complete()},
        {QStringLiteral("ending"), nameOf(record.ending)},
        {QStringLiteral("endingLine"), record.endingLine},
        {QStringLiteral("failedSteps"), QJsonArray::fromStringList(record.failedSteps)},
        {QStringLiteral("version"), textOrNull(record.versionString)},
        {QStringLiteral("sourceVersion"), textOrNull(record.sourceVersion)},
        {QStringLiteral("releaseDate"),
         record.releaseDate.isValid() ? QJsonValue(record.releaseDate.toString(Qt::ISODate)) : QJsonValue()},
        // With its offset from UTC, so that a record read elsewhere names the same moment.
        {QStringLiteral("finished"), record.finished.isValid()
                                         ? QJsonValue(record.finished.toOffsetFromUtc(record.finished.offsetFromUtc())
                                                          .toString(Qt::ISODate))
                                         : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("sourceCommit"), textOrNull(record.sourceCommit)},
        {QStringLiteral("sourceTree"), textOrNull(record.sourceTree)},
        {QStringLiteral("product"), textOrNull(record.productExecutable)},
        {QStringLiteral("stagingFolder"), textOrNull(record.stagingFolder)},
        {QStringLiteral("options"), options},
        {QStringLiteral("files"), files},
        {QStringLiteral("upload"), record.upload ? QJsonValue(QJsonObject{
                                                       {QStringLiteral("outcome"), record.upload->outcome},
                                                       {QStringLiteral("endingLine"), record.upload->endingLine},
                                                   })
                                                 : QJsonValue(QJsonValue::Null)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool writeReleaseRecord(const QString &path, const ReleaseRecord &record)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. Until then, and after
    // any failure, an earlier record at this path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray json = releaseRecordJson(record);
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

RecordReading readReleaseRecord(const QString &path)
{
    RecordReading reading;
    // With no file there, the reading keeps its initial result, so the caller can tell a missing
    // record from an unreadable one.
    if (!QFileInfo(path).isFile())
        return reading;
    // Assumed until the last check has passed, so every early return below reports Unreadable. The
    // record may be partly filled by then and must not be used unless the result is Read.
    reading.result = RecordReading::Result::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reading;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject object = document.object();
    // A missing format reads as 0, which is not recordFormat, so a record without one is refused
    // too.
    if (error.error != QJsonParseError::NoError || object.value(QStringLiteral("record")).toString() != recordKind
        || object.value(QStringLiteral("format")).toInt() != recordFormat)
        return reading;
    const std::optional<RunEnding> ending = endingNamed(object.value(QStringLiteral("ending")).toString());
    const QJsonValue complete = object.value(QStringLiteral("complete"));
    // The two say the same; a record in which they disagree has been edited.
    if (!ending || !complete.isBool() || complete.toBool() != (*ending == RunEnding::Completed))
        return reading;

    ReleaseRecord &record = reading.record;
    record.ending = *ending;
    record.endingLine = object.value(QStringLiteral("endingLine")).toString();
    for (const QJsonValue step : object.value(QStringLiteral("failedSteps")).toArray())
        record.failedSteps.append(step.toString());
    record.versionString = object.value(QStringLiteral("version")).toString();
    record.sourceVersion = object.value(QStringLiteral("sourceVersion")).toString();
    // A missing or null date gives an invalid QDate, which releaseRecordJson writes as null again.
    // The finishing time below behaves alike.
    record.releaseDate = QDate::fromString(object.value(QStringLiteral("releaseDate")).toString(), Qt::ISODate);
    record.finished = QDateTime::fromString(object.value(QStringLiteral("finished")).toString(), Qt::ISODate);
    record.sourceCommit = object.value(QStringLiteral("sourceCommit")).toString();
    record.sourceTree = object.value(QStringLiteral("sourceTree")).toString();
    record.productExecutable = object.value(QStringLiteral("product")).toString();
    record.stagingFolder = object.value(QStringLiteral("stagingFolder")).toString();
    const QJsonObject options = object.value(QStringLiteral("options")).toObject();
    record.online = options.value(QStringLiteral("online")).toBool();
    record.offline = options.value(QStringLiteral("offline")).toBool();
    // Null leaves the level unset, which differs from a recorded level of 0.
    const QJsonValue level = options.value(QStringLiteral("compression"));
    if (level.isDouble())
        record.compressionLevel = level.toInt();

    const QJsonValue files = object.value(QStringLiteral("files"));
    // An array is a list and null means not listed. Anything else is refused, including a missing
    // key, which Qt reports as undefined and not as null.
    if (files.isArray()) {
        QVector<RecordedFile> list;
        for (const QJsonValue value : files.toArray()) {
            const std::optional<RecordedFile> file = fileFrom(value);
            // One bad entry refuses the whole record, since a list with that file silently left
            // out would look complete.
            if (!file)
                return reading;
            list.append(*file);
        }
        record.files = list;
    } else if (!files.isNull()) {
        return reading;
    }
    const QJsonObject upload = object.value(QStringLiteral("upload")).toObject();
    // Null or a missing key turns into an empty object, which leaves the record without an upload
    // note.
    if (!upload.isEmpty())
        record.upload = UploadNote{upload.value(QStringLiteral("outcome")).toString(),
                                   upload.value(QStringLiteral("endingLine")).toString()};
    // A complete run always lists what it made, if only an empty output.
    if (record.complete() && !record.files)
        return reading;
    reading.result = RecordReading::Result::Read;
    return reading;
}

FolderListing listFolderWithDigests(const QString &folder, const std::function<bool()> &stopRequested,
                                    const std::function<bool(const QString &)> &alsoSha1,
                                    const FolderListing *alreadyRead)
{
    FolderListing listing;
    FileCollector collector(stopRequested);
    walkTree(folder, {}, collector);
    // A stopped walk has seen only part of the folder. The listing goes back without files and
    // marked stopped, so it cannot be mistaken for a small folder.
    if (stopRequested && stopRequested()) {
        listing.stopped = true;
        return listing;
    }
    listing.unreadable = collector.unreadableFolders;

    // Digests from alreadyRead are matched by path alone, without looking at the file again, so
    // the caller must know that those files have not changed since.
    QHash<QString, FileDigest> known;
    if (alreadyRead) {
        for (const ListedFile &file : alreadyRead->files)
            known.insert(file.path, file.digest);
    }
    // The two lists run in parallel: the index digestFiles hands to the callback leads to the
    // relative path that alsoSha1 expects.
    QStringList toRead;       // relative
    QStringList toReadFully;  // the same, absolute
    for (const QString &path : collector.files) {
        if (!known.contains(path)) {
            toRead.append(path);
            toReadFully.append(joinPath(folder, path));
        }
    }
    // A release is a few large files and many small ones; reading them on
    // every core keeps the processor's hashing fed while another file waits
    // for the disk.
    const FileDigests read = digestFiles(toReadFully, QThread::idealThreadCount(), stopRequested,
                                         [&](int index) { return alsoSha1 && alsoSha1(toRead.at(index)); });
    if (read.stopped || (stopRequested && stopRequested())) {
        listing.stopped = true;
        return listing;
    }
    for (int index = 0; index < read.digests.size(); ++index)
        known.insert(toRead.at(index), read.digests.at(index));

    // Goes by the files found in this walk, so an entry of alreadyRead that is gone from the
    // folder is left out and the order is that of the walk. If b of a, b and c was known, only a
    // and c are hashed, yet the listing is a, b, c.
    for (const QString &path : collector.files) {
        const FileDigest &digest = known[path];
        if (digest.result == FileDigest::Result::Read)
            listing.files.append({path, digest});
        else
            listing.unreadable.append(path);
    }
    return listing;
}

// Takes over neither the unreadable entries nor the stopped mark. The caller has to look at both
// first, as a stopped listing would be recorded here as an empty folder.
QVector<RecordedFile> recordedFiles(const FolderListing &listing)
{
    QVector<RecordedFile> files;
    files.reserve(listing.files.size());
    for (const ListedFile &file : listing.files)
        files.append({file.path, file.digest.size, file.digest.sha256});
    return files;
}
