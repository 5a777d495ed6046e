#pragma once

#include "BenchSizes.h"

#include <QString>

#include <functional>

class ResultTable;

// Whether the window's event loop keeps turning while the tool works: the
// longest gap between two ticks of a 10 ms timer on the window's thread
// during a copy, an upload and a tool's stream of output, against the same
// work done on that thread as the tool did before its jobs; and how soon a
// large copy ends once the operator stops it.
class ResponsivenessBench
{
public:
    ResponsivenessBench(const QString &workFolder, const QString &linePrinter, const BenchSizes &sizes,
                        ResultTable &table);

    void run();

    // Body of the child process that streams a tool's output into a shown
    // window, so that the peak memory measured is that run's and nothing
    // else's. Prints "<longest gap ms> <peak KiB before> <peak KiB after>
    // <paragraphs held> <1 if the held lines are the last ones, in order>
    // <run ms>".
    static int runWindowStreamChild(const QString &linePrinter, int lines);

    static constexpr const char *windowStreamChildOption = "--window-stream-child";

private:
    void measureCopies();
    void measureUpload();
    void measureStoppedCopy();
    void measureWindowStream();

    // Longest gap while the window's copyDir runs to the end of its job.
    double gapOfWindowCopy(const QString &source, const QString &target) const;
    // Longest gap while the same copy runs on the window's thread.
    double gapOfBlockingWork(const std::function<void()> &work) const;

    QString path(const QString &name) const;

    const QString m_workFolder;
    const QString m_linePrinter;
    const BenchSizes m_sizes;
    ResultTable &m_table;
};
