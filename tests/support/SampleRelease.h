#pragma once

#include "support/StandInTools.h"

#include <QString>

#include <memory>

// A small but complete release on disk, in a folder of the caller's:
//   source/      the source tree, a real git repository tagged "2.3.4", with
//                KORPA.pro, the installer templates, 3rdparty/win/bin (with
//                RuntimeEnv), translations and simulator camera data
//   build/       the product build: Starlingcraft/release/Starlingcraft.exe
//                and .pdb, Starlingcraft/Plugins/Processors, and
//                AuxiliaryProgram/PhotoScrubber/release/PhotoScrubber.exe
//   share-host/  stands in for the plug-in server: its
//                upload/KORPA/定位插件/V1.5 holds two plug-in builds
//   staging/     the staging folder (not created)
//   tools/       the stand-in Windows tools (see StandInTools)
class SampleRelease
{
public:
    explicit SampleRelease(const QString &folder);

    QString folder() const { return m_folder; }
    QString sourceTree() const;
    QString projectFile() const;
    QString productExecutable() const;
    QString productFolder() const;
    QString stagingFolder() const;
    QString pluginServer() const;       // a "server" whose share path names share-host/
    QString pluginShareFolder() const;  // the folder of the plug-in builds on it
    StandInTools &tools() { return *m_tools; }

    // False where git is missing and a stand-in answers for the repository
    // from source/.git/describe.
    bool hasRealRepository() const { return m_realRepository; }

    // Writes a file below the sample folder, making its folders.
    void writeFile(const QString &relativePath, const QByteArray &content = QByteArray("x"));

    // The version string a run stamps for this source tree.
    static QString versionString() { return QStringLiteral("V1.5.2.3.4"); }

private:
    QString m_folder;
    std::unique_ptr<StandInTools> m_tools;
    bool m_realRepository = false;
};
