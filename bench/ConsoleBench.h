#pragma once

#include "BenchSizes.h"

class ResultTable;

// The console on its own: the cost of a line against the plain append
// pattern, whether a long console gets slower, and what it holds in memory.
class ConsoleBench
{
public:
    ConsoleBench(const BenchSizes &sizes, ResultTable &table);

    void run();

    // Body of the child process that fills a long console, so that the peak
    // memory measured is that console's and nothing else's. Prints
    // "<first ms> <last ms> <peak KiB before> <peak KiB after> <paragraphs>".
    static int runLongConsoleChild(int lines, int edgeLines);

    static constexpr const char *longConsoleChildOption = "--long-console-child";

private:
    void measureAppends();
    void measureLongConsole();

    const BenchSizes m_sizes;
    ResultTable &m_table;
};
