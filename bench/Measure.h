#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Milliseconds since construction, at nanosecond resolution.
class Stopwatch
{
public:
    Stopwatch() { m_timer.start(); }
    double elapsedMs() const { return static_cast<double>(m_timer.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer m_timer;
};

double median(QVector<double> samples);

// Runs a system command to its end and returns how long it took, start of
// the process included; the yardsticks are timed the same way as our side.
// A command that fails is reported on standard error, not hidden.
double timeCommandMs(const QString &program, const QStringList &arguments);

// Runs a command untimed (fixture set-up and clean-up).
void runCommand(const QString &program, const QStringList &arguments);

// The median of each side, the sides measured in turn within every
// repetition, so that a burst of load from elsewhere on the machine falls on
// all of them rather than on one. Each side returns the milliseconds it
// measured; `prepare` runs untimed before every single measurement.
using TimedSide = std::function<double()>;
QVector<double> measureInTurn(int repetitions, const std::function<void()> &prepare,
                              const QVector<TimedSide> &sides);

// The process's peak resident memory so far, in KiB (VmHWM), or -1 where the
// system does not tell.
long peakResidentKb();

// Processor time, user and system, of the child processes that have ended so
// far, in milliseconds. Unlike wall-clock time it does not grow when others
// load the machine.
double finishedChildrenCpuMs();
