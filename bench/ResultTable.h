#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// A measured figure with its unit, e.g. 412.3 ms or 17.2 µs/line.
struct Figure
{
    double value = 0;
    QString unit;

    QString text() const;
};

// The one table the benchmark prints: one row per measurement, ours next to
// the yardstick measured in the same run. Ratios are ours / yardstick, so
// lower is better everywhere; a target "≤ 0.2" means at least five times
// faster than the yardstick.
class ResultTable
{
public:
    explicit ResultTable(bool judged) : m_judged(judged) {}

    void addComparison(const QString &measurement, Figure ours, const QString &yardstickName,
                       Figure yardstick, std::optional<double> maxRatio = std::nullopt);

    // Ours next to the yardstick, judged on a limit of our figure alone
    // (a pause the operator would notice) rather than on the ratio.
    void addComparisonWithLimit(const QString &measurement, Figure ours, const QString &yardstickName,
                                Figure yardstick, const QString &target, bool met);

    // A row without a yardstick: a plain figure, optionally with its limit.
    void addFigure(const QString &measurement, const QString &value, const QString &target = QString(),
                   std::optional<bool> met = std::nullopt);

    // Something that makes a figure worthless (a copy that copied less, lost
    // output); listed under the table and fails the run.
    void addProblem(const QString &problem);
    bool hasProblems() const { return !m_problems.isEmpty(); }

    void print() const;

private:
    struct Row
    {
        QString measurement;
        QString ours;
        QString yardstick;
        QString ratio;
        QString target;
        QString verdict;
    };

    QString verdict(std::optional<bool> met) const;

    // Tiny sizes only show that every case still runs; their ratios say
    // nothing about the targets.
    const bool m_judged;
    QVector<Row> m_rows;
    QStringList m_problems;
};
