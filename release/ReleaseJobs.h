#pragma once

#include "packaging/PackagingInputs.h"
#include "packaging/ReleaseRecord.h"
#include "release/RunLogHeader.h"

#include <QDate>

class PackagingJob;
class QObject;
class UploadJob;
struct ReleaseShare;
struct UploadOptions;

// What the operator asked a packaging run for: the window's fields and
// check boxes, or the command line's values.
struct PackagingRequest
{
    PackagingInputs inputs;
    bool online = true;   // "在线包"
    bool offline = true;  // "离线包"
    // The operator has agreed to empty a staging folder that holds files no
    // run left there.
    bool emptyUnrecognisedStaging = false;
};

// The window and the command start their work here and nowhere else, so
// that both run the same job on the same site settings from settings.ini in
// the working folder, and both leave the whole console of each run in a log
// file of its own in the logs folder beside it, headed by what started it
// and the values it goes by. The job is not started yet: the caller
// connects to it, then calls start().
PackagingJob *makePackagingJob(const PackagingRequest &request, StartedFrom startedFrom, QObject *parent);
UploadJob *makeUploadJob(const QString &stagingFolder, const UploadOptions &options, StartedFrom startedFrom,
                         QObject *parent);

// The release share as settings.ini in the working folder names it.
ReleaseShare configuredReleaseShare();

// The record of a run that a check stopped before its job was made (the
// tool check), with the line that stopped it: what the console command
// reports for it.
ReleaseRecord recordOfRunNotStarted(const PackagingRequest &request, const QString &stoppingLine);

// The folder the log files go to: "logs" beside settings.ini.
QString runLogFolder();
