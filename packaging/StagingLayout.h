#pragma once

#include <QString>

// The folder a staging text names, the one the guard judges and a run
// empties: made absolute the operating system's way and resolved through
// links. Empty for an empty text and for a form the tool does not judge.
QString stagingRootOf(const QString &stagingFolder);

// Every place of the staging tree, absolute and clean, worked out once for a
// run or an upload from the staging folder's text: the stages and the upload
// read them here and join no paths of their own.
struct StagingLayout
{
    explicit StagingLayout(const QString &stagingFolder);

    QString root;            // the staging folder, as stagingRootOf names it; empty for no folder
    QString config;          // config, from the template
    QString configFile;      // config/config.xml
    QString packages;        // packages, from the template
    QString payload;         // packages/Starlingcraft/data
    QString meta;            // packages/Starlingcraft/meta
    QString packageXml;      // packages/Starlingcraft/meta/package.xml
    QString runtimePayload;  // packages/RuntimeEnv/data/RuntimeEnv
    QString output;          // output, what the upload publishes
    QString repository;      // output/repository
    QString installerChecksums;  // output/SHA256SUMS.txt, the installers' SHA-256 for customers
    QString lockFile;        // held by the run that uses the folder; emptying leaves it
    QString payloadParts;    // payload-parts, the payload's files while their parts are archived
    QString record;          // release-record.json, what a complete run left in output; never uploaded
    QString proofScratch;    // release-proof, the repository's archives unpacked while they are checked

    // The lock file's name in the staging folder.
    static QString lockFileName();

    QString onlineInstaller(const QString &versionString) const;   // output/online_installer_<version>
    QString offlineInstaller(const QString &versionString) const;  // output/offline_installer_<version>

    // A package of the template by its folder's name: packages/<name>/data,
    // packages/<name>/meta/package.xml, the folder of its parts while they
    // are archived, payload-parts/<name>, and its folder in the repository,
    // output/repository/<name>.
    QString packageData(const QString &package) const;
    QString packageXmlOf(const QString &package) const;
    QString packageParts(const QString &package) const;
    QString repositoryComponent(const QString &package) const;

    // A place as the installer tools are given it: relative to the staging
    // folder, which is their working folder.
    QString forTools(const QString &place) const;
};
