/*
 * Times a line-printing tool as its output streams into a shown console, and sets that against the
 * same tool writing to /dev/null. For each stream, measure() runs three cases in turn: our
 * console, the plain append console and the shell. The two console cases go through streamInto(),
 * which also compares the console's text with the expected lines and updates the run counters.
 * run() reports those counters last, once both streams have been measured.
 */
#include "StreamingBench.h"

#include "Measure.h"
#include "ResultTable.h"
#include "Waiting.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QLocale>
#include <QTextStream>

namespace {

// One tool run as the programs run their tools.
void runTool(ToolProcess &process, LogSink &sink, const QString &program, const QStringList &arguments)
{
    ToolRunner runner(process, sink);
    ToolInvocation invocation;
    invocation.program = program;
    invocation.arguments = arguments;
    invocation.timeLimitMs = 600000;
    bool ended = false;
    // Connected before start(), so a tool that ends at once is still noticed; runEventsUntil()
    // looks at the flag before it waits.
    QObject::connect(&runner, &ToolRunner::finished, [&ended] { ended = true; });
    // No completion line: the console must hold the tool's output and
    // nothing else for the order check.
    runner.start(invocation, {});
    runEventsUntil([&ended] { return ended; });
}

} // namespace

StreamingBench::StreamingBench(const QString &linePrinter, const BenchSizes &sizes, ResultTable &table)
    : m_linePrinter(linePrinter)
    , m_sizes(sizes)
    , m_table(table)
{
}

void StreamingBench::run()
{
    const QLocale english(QLocale::English);
    const Stream bulk{m_sizes.bulkStreamLines, QStringLiteral("bulk"),
                      QStringLiteral("%1 lines in bulk").arg(english.toString(m_sizes.bulkStreamLines))};
    const Stream each{
        m_sizes.eachStreamLines, QStringLiteral("each"),
        QStringLiteral("%1 lines, one write each").arg(english.toString(m_sizes.eachStreamLines))};
    measure(bulk, m_sizes.slowRepetitions, std::nullopt);
    // The ratio limit applies to our console against plain append: 40 ms against 200 ms gives 0.2,
    // just at the limit. The bulk stream above passes no limit.
    measure(each, m_sizes.repetitions, 1.0 / 5);

    // Without the check for zero, a bench that ran nothing would report 0 of 0 as a success.
    m_table.addFigure(QStringLiteral("streamed output complete and in order"),
                      QStringLiteral("%1 of %2 runs").arg(m_runsIntact).arg(m_runsChecked),
                      QStringLiteral("every run"), m_runsChecked > 0 && m_runsIntact == m_runsChecked);
}

double StreamingBench::streamInto(ConsoleKind kind, const Stream &stream, const QString &expected)
{
    ShownConsole console(kind);
    ToolProcess process(console.sink());

    const Stopwatch stopwatch;
    runTool(process, console.sink(), m_linePrinter, {QString::number(stream.lines), stream.mode});
    // Settling belongs to the measured time; the text comparison below comes after the clock is
    // read, so it costs the figure nothing.
    console.settle();
    const double ms = stopwatch.elapsedMs();

    ++m_runsChecked;
    if (holdsOutputInOrder(console.text(), expected))
        ++m_runsIntact;
    else
        m_table.addProblem(QStringLiteral("output lost or reordered streaming %1").arg(stream.description));
    return ms;
}

void StreamingBench::measure(const Stream &stream, int repetitions, std::optional<double> maxRatioToPlain)
{
    QTextStream(stderr) << "bench: streaming " << stream.description << '\n';
    const QString expected = printedLines(stream.lines);
    // The order of these three cases fixes the indexes used below: 0 is our console, 1 plain
    // append, 2 the shell.
    const QVector<double> medians = measureInTurn(
        repetitions, {},
        {[&] { return streamInto(ConsoleKind::Ours, stream, expected); },
         [&] { return streamInto(ConsoleKind::PlainAppend, stream, expected); },
         [&] {
             // The shell takes the first argument after the script as $0 and the rest as $@, so
             // the quoted printer path survives spaces.
             return timeCommandMs(QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" > /dev/null"),
                                   m_linePrinter, QString::number(stream.lines), stream.mode});
         }});

    const auto ms = [](double value) { return Figure{value, QStringLiteral("ms")}; };
    const QString devNull = QStringLiteral("piped to /dev/null");
    m_table.addComparison(QStringLiteral("streaming %1 into our console").arg(stream.description),
                          ms(medians[0]), devNull, ms(medians[2]));
    m_table.addComparison(QStringLiteral("streaming %1 with plain append").arg(stream.description),
                          ms(medians[1]), devNull, ms(medians[2]));
    m_table.addComparison(QStringLiteral("streaming %1: our console vs plain append").arg(stream.description),
                          ms(medians[0]), QStringLiteral("plain append"), ms(medians[1]), maxRatioToPlain);
}
