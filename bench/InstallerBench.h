#pragma once

#include "BenchSizes.h"

#include <QString>

class ResultTable;

// The installer stage with the real repogen and binarycreator: the tool's
// order (the offline installer from the repository repogen has just built)
// against the previous one (the offline installer compressing the packages
// again), and the tool's order at compression level 1 against the tools'
// default. Drives the tool's own installer-generation unit.
class InstallerBench
{
public:
    InstallerBench(const QString &workFolder, const QString &frameworkArchive, const BenchSizes &sizes,
                   ResultTable &table);

    void run();

private:
    struct StageTime
    {
        double wallMs = 0;
        double toolsCpuMs = 0;  // the tools' own processor time
    };

    struct StageRun
    {
        StageTime time;
        qint64 offlineInstallerBytes = 0;
        qint64 repositoryBytes = 0;
    };

    // Unpacks the archive and names binarycreator as the run starts it;
    // returns the bin folder, or empty text after reporting a failure.
    QString unpackFramework() const;
    void writeStagingTree() const;

    // One pass of the tool's installer tools with the given installer
    // choices and compression level (empty: not set).
    StageTime timeInstallerTools(const QString &frameworkBin, bool online, bool offline,
                                 const QString &compression);
    void clearOutput() const;
    StageRun measured(StageTime time) const;
    StageRun previousOrder(const QString &frameworkBin);
    StageRun currentOrder(const QString &frameworkBin, const QString &compression);

    QString path(const QString &name) const;

    const QString m_workFolder;
    const QString m_archive;
    const BenchSizes m_sizes;
    ResultTable &m_table;
};
