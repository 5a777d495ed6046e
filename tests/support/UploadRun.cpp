/*
 * Runs one upload job to its end and turns its finished signal into a return value.
 */
#include "support/UploadRun.h"

#include "support/CollectingLog.h"
#include "support/FakeShareConnection.h"

#include <QDeadlineTimer>
#include <QTest>

#include <optional>

UploadOutcome runUpload(const QString &stagingFolder, const ReleaseShare &share, FakeShareConnection &connection,
                        CredentialStore &credentials, CollectingLog &log)
{
    UploadJob job(stagingFolder, share, connection, credentials);
    // The log and both signals are connected before start, so nothing sent early is lost.
    connection.redirectTimeline(job.log());
    QObject::connect(&job, &Job::line, [&log](const QString &text) { log.appendLine(text); });
    std::optional<UploadOutcome> outcome;
    QObject::connect(&job, &UploadJob::finished, [&outcome](UploadOutcome ended) { outcome = ended; });
    job.start();
    QDeadlineTimer deadline(240000);
    // qWait keeps the event loop running, which the job's signals may need to arrive.
    while (!outcome && !deadline.hasExpired())
        QTest::qWait(5);
    if (!outcome)
        QTest::qFail("the upload did not end in time", __FILE__, __LINE__);
    // Incomplete stands in after a timeout, when the test has already been marked as failed.
    return outcome.value_or(UploadOutcome::Incomplete);
}
