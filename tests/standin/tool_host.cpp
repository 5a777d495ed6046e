// Runs one tool the way a job does, through the tool runner, and waits for
// it: a stand-in for the assistant, so that a test can kill the assistant
// while its tool runs and see what becomes of the tool.
//   tool_host PROGRAM

#include "tools/LogSink.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

class NoLines final : public LogSink
{
public:
    void appendLine(const QString &) override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    NoLines log;
    ToolProcess process(log);
    ToolRunner runner(process, log);
    QObject::connect(&runner, &ToolRunner::finished, &application, [](const ToolOutcome &outcome) {
        QCoreApplication::exit(outcome.succeeded() ? 0 : 1);
    });
    ToolInvocation invocation;
    invocation.program = arguments.at(1);
    invocation.timeLimitMs = 60000;
    runner.start(invocation);
    return QCoreApplication::exec();
}
