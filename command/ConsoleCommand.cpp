#include "command/ConsoleCommand.h"

#include "command/CommandLine.h"
#include "command/ConsoleInterrupt.h"
#include "command/ConsoleText.h"
#include "command/ReleaseCommand.h"
#include "command/StandardOutputLog.h"
#include "command/TerminalProgress.h"

#include <QCoreApplication>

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

    StandardOutputLog output;
    // Only a terminal gets the progress line: in a pipeline or a log file it
    // would be noise between the lines.
    TerminalProgress log(output, parsed.request.showProgress && standardErrorIsTerminal());
    ReleaseCommand command(log);
    QObject::connect(&command, &ReleaseCommand::progress, &log, &TerminalProgress::show);
    // The interrupt arrives on a thread of its own and goes straight to the
    // command, which stops its job from the event loop.
    watchConsoleInterrupts([&command] { command.interrupt(); });
    int code = exitCode(ExitStatus::Completed);
    QObject::connect(&command, &ReleaseCommand::finished, [&code](ExitStatus status) {
        code = exitCode(status);
        QCoreApplication::quit();
    });
    command.start(parsed.request);
    QCoreApplication::exec();
    log.finish();
    // After the progress line is gone, and after the last line of standard
    // output, which stays the run's own.
    for (const QString &line : command.errorLines())
        print(line, true);
    // Past this point an interrupt has nothing left to stop, and a closing
    // console may take the process.
    watchConsoleInterrupts({});
    return code;
}
