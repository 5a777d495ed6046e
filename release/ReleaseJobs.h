#pragma once

#include "packaging/PackagingInputs.h"
#include "packaging/ReleaseRecord.h"

#include <QDate>

class PackagingJob;
class QObject;
class UploadJob;
struct UploadOptions;

// What the operator asked a packaging run for: the window's fields and
// check boxes, or the command line's values.
struct PackagingRequest
{
    PackagingInputs inputs;
    bool online = true;   // "在线包"
    bool offline = true;  // "离线包"
};

// The window and the command start their work here and nowhere else, so
// that both run the same job on the same site settings from settings.ini in
// the working folder, and both leave the whole console of each run in a log
// file of its own in the logs folder beside it. The job is not started yet:
// the caller connects to it, then calls start().
PackagingJob *makePackagingJob(const PackagingRequest &request, QObject *parent);
UploadJob *makeUploadJob(const QString &stagingFolder, const UploadOptions &options, QObject *parent);

// The record of a run that a check stopped before its job was made (the
// tool check), with the line that stopped it: what the console command
// reports for it.
ReleaseRecord recordOfRunNotStarted(const PackagingRequest &request, const QString &stoppingLine);

// The folder the log files go to: "logs" beside settings.ini.
QString runLogFolder();
