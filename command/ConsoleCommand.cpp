#include "command/ConsoleCommand.h"

#include "command/CommandLine.h"
#include "command/ConsoleInterrupt.h"
#include "command/ConsoleText.h"
#include "command/ReleaseCommand.h"
#include "command/StandardOutputLog.h"
#include "tools/Cancellation.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

int exitCode(ExitStatus status)
{
    return static_cast<int>(status);
}

void print(const QString &text, bool toStandardError)
{
    QString trimmed = text;
    while (trimmed.endsWith(QLatin1Char('\n')))
        trimmed.chop(1);
    writeConsoleLine(trimmed.toUtf8().toStdString(), toStandardError);
}

} // namespace

int runConsoleCommand(const QStringList &arguments)
{
    // A pipeline that stops reading (`| head -1`, a pager quit) must not
    // leave a staging tree half built or an upload half done: the command
    // finishes its work and exits with its status, writing no more.
    keepRunningWhenOutputCloses();
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
    case ParsedCommandLine::Kind::Version:
        print(parsed.text, false);
        return exitCode(ExitStatus::Completed);
    case ParsedCommandLine::Kind::UsageError:
        print(parsed.text, true);
        return exitCode(ExitStatus::UsageError);
    case ParsedCommandLine::Kind::Request:
        break;
    }

    // The interrupt arrives on a thread of its own; the request is queued to
    // the application, whose events only run inside the command, where the
    // run's waits and copies see it.
    Cancellation cancellation;
    watchConsoleInterrupts([&cancellation] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&cancellation] { cancellation.request(); }, Qt::QueuedConnection);
    });

    StandardOutputLog log;
    ReleaseCommand command(log, cancellation, hostFoldersOfThisProcess());
    const ExitStatus status = command.run(parsed.request);
    // Past this point an interrupt has nothing left to stop.
    watchConsoleInterrupts({});
    return exitCode(status);
}
