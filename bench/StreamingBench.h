#pragma once

#include "BenchSizes.h"
#include "ShownConsole.h"

#include <QString>
#include <QVector>

#include <optional>

class ResultTable;

// A tool's output streaming through the tool process into a shown console,
// against the same output piped to /dev/null and against the plain append
// pattern; every run is checked for lost or reordered output.
class StreamingBench
{
public:
    StreamingBench(const QString &linePrinter, const BenchSizes &sizes, ResultTable &table);

    void run();

private:
    struct Stream
    {
        int lines = 0;
        QString mode;         // the printer's "bulk" or "each"
        QString description;
    };

    void measure(const Stream &stream, int repetitions, std::optional<double> maxRatioToPlain);
    double streamInto(ConsoleKind kind, const Stream &stream, const QString &expected);

    const QString m_linePrinter;
    const BenchSizes m_sizes;
    ResultTable &m_table;
    int m_runsChecked = 0;
    int m_runsIntact = 0;
};
