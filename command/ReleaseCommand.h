#pragma once

#include "command/CommandLine.h"
#include "command/ExitStatus.h"
#include "packaging/PackagingWorld.h"

class Cancellation;
class LogSink;

// The console face of the tool: the same packaging run and upload as the
// window, with the same lines, for a pipeline instead of an operator.
// Values the command line leaves out come from settings.ini in the working
// folder, which the command never writes.
class ReleaseCommand
{
public:
    ReleaseCommand(LogSink &log, const Cancellation &cancellation, const HostFolders &host);

    ExitStatus run(const CommandRequest &request);

private:
    ExitStatus package(const CommandRequest &request);
    ExitStatus upload(const QString &stagingFolder);

    LogSink &m_log;
    const Cancellation &m_cancellation;
    const HostFolders m_host;
};
