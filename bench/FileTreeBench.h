#pragma once

#include "BenchSizes.h"

#include <QString>

#include <optional>

class ResultTable;

// Tree copies and emptying, ours against cp -r and rm -rf on the same trees.
class FileTreeBench
{
public:
    FileTreeBench(const QString &workFolder, const BenchSizes &sizes, ResultTable &table);

    void run();

private:
    void measureCopies(const QString &source, const TreeShape &shape, int repetitions,
                       std::optional<double> windowMaxRatio);
    void measureEmptying(const QString &source, const TreeShape &shape);

    // The copy unit on its own, its lines going nowhere.
    double copyWithoutWindow(const QString &source, const TreeShape &shape) const;
    // The same as a run's stage of copies: the tree's bytes counted beside
    // the copy, every piece told to a job's progress queue.
    double copyWithProgress(const QString &source, const TreeShape &shape) const;
    // The window's copyDir, its lines going to the shown console.
    double copyThroughWindow(const QString &source, const TreeShape &shape) const;

    QString path(const QString &name) const;

    const QString m_workFolder;
    const BenchSizes m_sizes;
    ResultTable &m_table;
};
