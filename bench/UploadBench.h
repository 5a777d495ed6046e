#pragma once

#include "BenchSizes.h"

#include <QString>

class ResultTable;

// The whole upload of a release output (its check, the copies hashed as they
// go, the reading back) into an empty local share, against cp -r of the same
// output; both followed by sync, so that neither side's figure ends while
// its bytes still sit in memory.
class UploadBench
{
public:
    UploadBench(const QString &workFolder, const BenchSizes &sizes, ResultTable &table);

    void run();

private:
    bool writeOutput(const QString &staging) const;
    double upload(const QString &staging, const QString &host);

    const QString m_workFolder;
    const BenchSizes m_sizes;
    ResultTable &m_table;
};
