/*
 * Lists the staging folder's output with digests and writes a release record of a completed run
 * from that listing, with a fixed version and fixed dates.
 */
#include "support/CompleteRun.h"

#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"

#include <QDateTime>

bool recordCompleteRun(const QString &stagingFolder)
{
    const StagingLayout layout(stagingFolder);
    const FolderListing listing = listFolderWithDigests(layout.output);
    // A record made from a partly read output would miss files, so nothing is written.
    if (!listing.unreadable.isEmpty())
        return false;
    ReleaseRecord record;
    record.ending = RunEnding::Completed;
    record.endingLine = QStringLiteral("打包完成,可上传至服务器");
    record.versionString = QStringLiteral("V1.5.9");
    record.sourceVersion = QStringLiteral("9");
    record.releaseDate = QDate(2024, 5, 17);
    record.finished = QDateTime(QDate(2024, 5, 17), QTime(12, 0));
    record.stagingFolder = layout.root;
    record.files = recordedFiles(listing);
    return writeReleaseRecord(layout.record, record);
}
