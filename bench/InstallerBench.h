#pragma once

#include "BenchSizes.h"

#include <QString>

class ResultTable;

// The installer stage with the real repogen, binarycreator and archivegen,
// driving the tool's own installer-generation unit.
//
// run(): the offline installer from the repository repogen has just built
// against the previous order (the offline installer compressing the
// packages again), and that order at compression level 1 against the
// tools' default; the installer tools compress (installer/threads=1).
//
// runArchiveParts(): a release whose runtime is three quarters of it, first
// with every package compressed in 2 parts at once against the tools
// compressing on one core (installer/threads=1); then the next release, only
// the executable rebuilt, taking the rest from the archive cache, against
// the first; and the keys of every file against compressing them. Each
// release is proved, and the proof's share of the stage measured.
class InstallerBench
{
public:
    InstallerBench(const QString &workFolder, const QString &frameworkArchive, const BenchSizes &sizes,
                   ResultTable &table);

    void run();
    void runArchiveParts();

private:
    struct StageTime
    {
        double wallMs = 0;
        double toolsCpuMs = 0;  // the tools' own processor time
        double proofMs = 0;     // of wallMs, the payload's manifest and the archives read back
    };

    struct StageRun
    {
        StageTime time;
        qint64 offlineInstallerBytes = 0;
        qint64 repositoryBytes = 0;
    };

    // Unpacks the archive once and names binarycreator as the run starts
    // it; returns the bin folder, or empty text after reporting a failure
    // (or when the archive is not there, with a row that says so).
    QString frameworkBin();
    void writeStagingTree(const InstallerPayloadShape &payload) const;

    // One pass of the tool's installer tools with the given installer
    // choices, compression level (empty: not set) and payload parts.
    StageTime timeInstallerTools(const QString &frameworkBin, bool online, bool offline,
                                 const QString &compression, int parts = 1, const QString &cache = QString(),
                                 bool proved = false);
    void clearOutput() const;
    StageRun measured(StageTime time) const;
    StageRun previousOrder(const QString &frameworkBin);
    StageRun currentOrder(const QString &frameworkBin, const QString &compression);
    // The release's packages written afresh (the stage replaces them by
    // archives), with the executable of that build.
    void writeRelease(int executableBuild) const;
    // Both installers in the current order, every package in parts, keeping
    // archives in cache (none: no cache).
    StageRun release(const QString &frameworkBin, int parts, const QString &cache, int executableBuild,
                     const QString &what);
    // Reading every file of the release's packages for its key.
    double keyMs(int executableBuild);

    QString path(const QString &name) const;

    const QString m_workFolder;
    QString m_frameworkBin;
    bool m_frameworkMissing = false;  // said once
    const QString m_archive;
    const BenchSizes m_sizes;
    ResultTable &m_table;
};
