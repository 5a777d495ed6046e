#pragma once

#include "BenchSizes.h"

#include <QString>

class ResultTable;

// The release record's reading of output/ for SHA-256, every file on every
// core, against openssl dgst -sha256 and sha256sum over the same bytes.
class HashingBench
{
public:
    HashingBench(const QString &workFolder, const BenchSizes &sizes, ResultTable &table);

    void run();

private:
    const QString m_workFolder;
    const BenchSizes &m_sizes;
    ResultTable &m_table;
};
