/*
 * Runs commands and takes the benchmark's times, processor use and memory figures. Both command
 * functions go through one helper that waits for the end and reports failures on standard error.
 * The process figures come from the operating system and are totals so far, so callers measuring a
 * section have to take differences.
 */
#include "Measure.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

#include <sys/resource.h>

// Takes a copy, so sorting leaves the caller's samples in order. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5.
double median(QVector<double> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const int middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

namespace {

bool runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Waits without a time limit. A program that could not be started fails the first test, and
    // the exit code is looked at only after a normal exit.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        QTextStream(stderr) << "bench: command failed: " << program << ' ' << arguments.join(' ')
                            << '\n';
        return false;
    }
    return true;
}

} // namespace

double timeCommandMs(const QString &program, const QStringList &arguments)
{
    const Stopwatch stopwatch;
    runToEnd(program, arguments);
    return stopwatch.elapsedMs();
}

void runCommand(const QString &program, const QStringList &arguments)
{
    runToEnd(program, arguments);
}

QVector<double> measureInTurn(int repetitions, const std::function<void()> &prepare,
                              const QVector<TimedSide> &sides)
{
    QVector<QVector<double>> samples(sides.size());
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        // The side that goes first rotates too: the first run after a fixture
        // is made may still share the disk with its write-back.
        for (int turn = 0; turn < sides.size(); ++turn) {
            // With two sides, repetition 0 runs 0, 1 and repetition 1 runs 1, 0. Samples are
            // stored by side, so the results keep the order of `sides`.
            const int side = (repetition + turn) % sides.size();
            if (prepare)
                prepare();
            samples[side].append(sides[side]());
        }
    }
    QVector<double> medians;
    for (const QVector<double> &sideSamples : qAsConst(samples))
        medians.append(median(sideSamples));
    return medians;
}

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The line reads like "VmHWM:   123456 kB"; the first word after the label is the number.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double finishedChildrenCpuMs()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    // 2 s and 500000 µs make 2500 ms.
    const auto ms = [](const timeval &time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
