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
// runArchiveParts(): the stage with the payload compressed in 2 parts and
// in as many as the machine has cores, each by an archivegen of its own at
// once, against the stage as it was before (installer/threads=1), at the
// tools' default level, with the size the archives add; each proved, and
// the proof's share of the stage measured.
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
                                 const QString &compression, int parts = 1, bool proved = false);
    void clearOutput() const;
    StageRun measured(StageTime time) const;
    StageRun previousOrder(const QString &frameworkBin);
    StageRun currentOrder(const QString &frameworkBin, const QString &compression);
    // Both installers in the current order with the payload in parts,
    // written afresh before, since the stage replaces it by archives.
    StageRun inParts(const QString &frameworkBin, int parts);

    QString path(const QString &name) const;

    const QString m_workFolder;
    QString m_frameworkBin;
    bool m_frameworkMissing = false;  // said once
    const QString m_archive;
    const BenchSizes m_sizes;
    ResultTable &m_table;
};
