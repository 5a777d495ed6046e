#pragma once

#include "jobs/Job.h"
#include "packaging/PackagingContext.h"
#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"

#include <memory>

// The whole packaging run after the tool check and the settings save: the
// preconditions, the staging tree, the version, the payload, the plug-ins
// and the installers, on a snapshot of the form's paths and of the site.
class PackagingJob : public Job
{
    Q_OBJECT

public:
    PackagingJob(const PackagingInputs &inputs, const PackagingWorld &world, QObject *parent = nullptr,
                 QTextCodec *toolCodec = QTextCodec::codecForLocale());
    ~PackagingJob() override;

    // Returns at once; the run reports through `line` and ends with
    // `finished`, after its final line.
    void start();

    // Lists output/ at the end of a run with failed steps too, so that its
    // record is as complete as that of a run that completed. Before start().
    void describeEveryEnding();

    // The record of the run, whatever its ending; whole once `finished`
    // has been emitted. A run that completed wrote the same into the
    // staging folder.
    const ReleaseRecord &record() const { return m_record; }

signals:
    void finished(const PackagingResult &result);

private:
    void conclude(bool ranThrough);

    std::unique_ptr<PackagingContext> m_context;
    ReleaseRecord m_record;
    QString m_lastLine;
};

// Steps of a run, for a caller that runs only part of it.
QVector<JobStep> packagingSteps(PackagingContext &context);
