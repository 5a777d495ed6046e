/*
 * Times lines appended to a shown console, first in this process against a plain append, then in a
 * child process that fills one long console and prints its figures on stdout. The parent starts
 * its own executable with the long-console option, splits the five printed numbers and turns them
 * into table rows, so the print in the child and the parsing here must keep the same field order.
 * Both paths process events after each line and settle the console before the clock is read.
 */
#include "ConsoleBench.h"

#include "BenchLine.h"
#include "Measure.h"
#include "ResultTable.h"
#include "ShownConsole.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QTextStream>

namespace {

QString lineText(int index)
{
    return QString::fromLatin1(benchLine(index).c_str());
}

// One line, then the event processing that the tool does after it.
void appendAndProcess(LogSink &sink, int from, int to)
{
    // The range is half-open, so calls for 0 to 1000 and then 1000 to 199000 number the lines
    // without a gap or a repeat.
    for (int i = from; i < to; ++i) {
        sink.appendLine(lineText(i));
        QCoreApplication::processEvents();
    }
}

double appendLines(ConsoleKind kind, int count)
{
    ShownConsole console(kind);
    // The console is built before the clock starts, so its construction is not counted.
    const Stopwatch stopwatch;
    appendAndProcess(console.sink(), 0, count);
    console.settle();
    return stopwatch.elapsedMs();
}

QString count(int number)
{
    return QLocale(QLocale::English).toString(number);
}

} // namespace

ConsoleBench::ConsoleBench(const BenchSizes &sizes, ResultTable &table)
    : m_sizes(sizes)
    , m_table(table)
{
}

void ConsoleBench::run()
{
    measureAppends();
    measureLongConsole();
}

void ConsoleBench::measureAppends()
{
    const int lines = m_sizes.consoleAppends;
    QTextStream(stderr) << "bench: " << lines << " single-line appends\n";
    const QVector<double> medians = measureInTurn(
        m_sizes.slowRepetitions, {},
        {[&] { return appendLines(ConsoleKind::Ours, lines); },
         [&] { return appendLines(ConsoleKind::PlainAppend, lines); }});
    // Turns the time of the whole run into microseconds per line: 400 ms over 20000 lines is 400 *
    // 1000 / 20000 = 20.
    const auto perLine = [&](double ms) { return Figure{ms * 1000 / lines, QStringLiteral("µs/line")}; };
    m_table.addComparison(
        QStringLiteral("console: %1 single-line appends, events processed after each").arg(count(lines)),
        perLine(medians[0]), QStringLiteral("QTextBrowser::append"), perLine(medians[1]), 1.0 / 8);
}

void ConsoleBench::measureLongConsole()
{
    const int lines = m_sizes.longConsoleLines;
    const int edge = m_sizes.edgeLines;
    QTextStream(stderr) << "bench: a console of " << lines << " lines\n";

    QVector<double> firstMs;
    QVector<double> lastMs;
    long peakKb = 0;
    long growthKb = 0;
    for (int repetition = 0; repetition < m_sizes.slowRepetitions; ++repetition) {
        QProcess child;
        // Only stderr is passed through; stdout stays captured because the figures are read from
        // it.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(longConsoleChildOption), QString::number(lines), QString::number(edge)});
        child.waitForFinished(-1);
        // simplified() drops the trailing newline, which leaves exactly five fields to split.
        const QStringList fields =
            QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (child.exitCode() != 0 || fields.size() != 5) {
            m_table.addProblem(QStringLiteral("the long-console child failed"));
            continue;
        }
        if (fields[4].toInt() != lines)
            m_table.addProblem(QStringLiteral("the long console held %1 of %2 lines").arg(fields[4]).arg(lines));
        firstMs.append(fields[0].toDouble());
        lastMs.append(fields[1].toDouble());
        // Memory takes the worst repetition, while the times take the median.
        peakKb = std::max(peakKb, fields[3].toLong());
        growthKb = std::max(growthKb, fields[3].toLong() - fields[2].toLong());
    }

    // Divides by the edge, not by all lines, since each timing covers only that many.
    const auto perLine = [&](double ms) { return Figure{ms * 1000 / edge, QStringLiteral("µs/line")}; };
    m_table.addComparison(
        QStringLiteral("console of %1 lines: last %2 lines vs first %2").arg(count(lines), count(edge)),
        perLine(median(lastMs)), QStringLiteral("first lines"), perLine(median(firstMs)), 1.5);

    // Decimal megabytes of kibibytes: the larger of the two readings.
    const auto megabytes = [](long kb) { return static_cast<double>(kb) * 1024 / 1e6; };
    const double peakMb = megabytes(peakKb);
    m_table.addFigure(QStringLiteral("peak memory, console of %1 lines of 80 characters").arg(count(lines)),
                      QStringLiteral("%1 MB (console %2 MB)")
                          .arg(peakMb, 0, 'f', 0)
                          .arg(megabytes(growthKb), 0, 'f', 0),
                      QStringLiteral("≤ 250 MB"), peakMb <= 250);
}

int ConsoleBench::runLongConsoleChild(int lines, int edgeLines)
{
    ShownConsole console(ConsoleKind::Ours);
    // Read once the console exists, so that the growth leaves out what starting Qt and the window
    // took.
    const long before = peakResidentKb();

    const Stopwatch first;
    appendAndProcess(console.sink(), 0, edgeLines);
    console.settle();
    const double firstMs = first.elapsedMs();

    // With 200000 lines and an edge of 1000 this fills 1000 to 198999 untimed. Settling afterwards
    // keeps work left over from the middle out of the last stretch.
    appendAndProcess(console.sink(), edgeLines, lines - edgeLines);
    console.settle();

    const Stopwatch last;
    appendAndProcess(console.sink(), lines - edgeLines, lines);
    console.settle();
    const double lastMs = last.elapsedMs();

    // Read before text() below, which builds the whole content as one string and could raise the
    // peak.
    const long after = peakResidentKb();
    const int paragraphs = console.text().count(QLatin1Char('\n')) + 1;
    QTextStream(stdout) << firstMs << ' ' << lastMs << ' ' << before << ' ' << after << ' ' << paragraphs
                        << '\n';
    return 0;
}
