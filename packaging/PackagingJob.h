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

signals:
    void finished(const PackagingResult &result);

private:
    void conclude(bool ranThrough);

    std::unique_ptr<PackagingContext> m_context;
};

// Steps of a run, for a caller that runs only part of it.
QVector<JobStep> packagingSteps(PackagingContext &context);
