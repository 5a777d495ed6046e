/*
 * Collects the figures as finished text and prints them as one table with bars between the
 * columns. Each add method formats its values and the verdict at once, so a row is not computed
 * again later. Problems are kept apart from the rows: they are reported immediately and listed
 * once more under the table. print() goes over the rows twice, first for the column widths and
 * then for the output.
 */
#include "ResultTable.h"

#include <QTextStream>

#include <algorithm>
#include <array>

QString Figure::text() const
{
    // About three significant digits: 412.3 gives "412", 17.23 gives "17.2" and 9.5 gives "9.50".
    // The digits are chosen before rounding, so 99.96 becomes "100.0".
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(unit);
}

void ResultTable::addComparison(const QString &measurement, Figure ours, const QString &yardstickName,
                                Figure yardstick, std::optional<double> maxRatio)
{
    Row row;
    row.measurement = measurement;
    row.ours = ours.text();
    row.yardstick = QStringLiteral("%1: %2").arg(yardstickName, yardstick.text());
    // Stays empty without a maximum ratio, or when the yardstick is 0 and there is no ratio; the
    // verdict is then blank.
    std::optional<bool> met;
    if (yardstick.value > 0) {
        const double ratio = ours.value / yardstick.value;
        row.ratio = QString::number(ratio, 'f', ratio >= 10 ? 1 : 2);
        // The exact ratio is judged, not the rounded text: 0.204 is shown as 0.20 and still misses
        // a target of 0.2.
        if (maxRatio)
            met = ratio <= *maxRatio;
    } else {
        row.ratio = QStringLiteral("-");
    }
    if (maxRatio)
        row.target = QStringLiteral("≤ %1").arg(*maxRatio);
    row.verdict = verdict(met);
    m_rows.append(row);
}

void ResultTable::addComparisonWithLimit(const QString &measurement, Figure ours,
                                         const QString &yardstickName, Figure yardstick,
                                         const QString &target, bool met)
{
    addComparison(measurement, ours, yardstickName, yardstick);
    // addComparison has just appended its row, with target and verdict blank because it got no
    // maximum ratio; both are filled in here.
    m_rows.last().target = target;
    m_rows.last().verdict = verdict(met);
}

void ResultTable::addFigure(const QString &measurement, const QString &value, const QString &target,
                            std::optional<bool> met)
{
    // The values follow the order of the fields in Row; the two dashes stand for yardstick and
    // ratio.
    m_rows.append({measurement, value, QStringLiteral("-"), QStringLiteral("-"), target, verdict(met)});
}

void ResultTable::addProblem(const QString &problem)
{
    QTextStream(stderr) << "bench: " << problem << '\n';
    m_problems.append(problem);
}

QString ResultTable::verdict(std::optional<bool> met) const
{
    if (!met)
        return QString();
    // Without judging, a row that has a limit gets this mark whether it was met or not.
    if (!m_judged)
        return QStringLiteral("(tiny)");
    return *met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

void ResultTable::print() const
{
    const std::array<QString, 6> header = {
        QStringLiteral("measurement"), QStringLiteral("ours (median)"), QStringLiteral("yardstick (median)"),
        QStringLiteral("ratio"), QStringLiteral("target"), QStringLiteral("verdict")};
    const auto cells = [](const Row &row) {
        // The order must be that of the header above, since the columns are matched by position
        // alone.
        return std::array<QString, 6>{row.measurement, row.ours, row.yardstick, row.ratio, row.target,
                                      row.verdict};
    };

    std::array<int, 6> widths{};
    for (std::size_t c = 0; c < header.size(); ++c)
        widths[c] = header[c].size();
    for (const Row &row : m_rows) {
        const auto rowCells = cells(row);
        for (std::size_t c = 0; c < rowCells.size(); ++c)
            widths[c] = std::max(widths[c], rowCells[c].size());
    }

    QTextStream out(stdout);
    // The targets contain "≤", which the locale's own encoding may not be able to write.
    out.setCodec("UTF-8");
    const auto printLine = [&](const std::array<QString, 6> &line) {
        out << '|';
        for (std::size_t c = 0; c < line.size(); ++c)
            out << ' ' << line[c].leftJustified(widths[c]) << " |";
        out << '\n';
    };
    printLine(header);
    out << '|';
    for (const int width : widths)
        out << QString(width + 2, QLatin1Char('-')) << '|';
    out << '\n';
    for (const Row &row : m_rows)
        printLine(cells(row));
    if (!m_problems.isEmpty())
        out << "\nProblems, the figures above are not to be trusted:\n- "
            << m_problems.join(QStringLiteral("\n- ")) << '\n';
    out.flush();
}
