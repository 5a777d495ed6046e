#pragma once

#include "packaging/PayloadManifest.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One data archive the repository names, and where it is unpacked.
struct ArchiveToRead
{
    QString package;  // as Updates.xml names it
    QString name;     // as its DownloadableArchives name it
    QString path;     // in the repository, absolute
    QString scratch;  // the folder it is unpacked into, absolute
    bool readyArchive = false;  // taken from the payload as it was: compared whole, not unpacked
    bool read = false;          // unpacked in full
    QByteArray sha256;          // of its bytes, when the archive cache can keep its proof
    // Its very bytes were unpacked by an earlier proof: these are the files
    // they gave, and it is not unpacked again.
    bool provenBefore = false;
    QVector<ManifestFile> provenFiles;
};

// What the proof of one run carries from step to step.
struct ReleaseProofState
{
    bool wanted = true;
    bool manifestComplete = false;  // every payload file was read for it
    PayloadManifest manifest;
    bool readingBack = false;       // the repository's archives are being read back
    QString reader;                 // the archive reader found, absolute
    QVector<ArchiveToRead> archives;
    QVector<int> waiting;           // indices of archives not started yet
    QStringList unreadable;         // one line for each archive that could not be read
};
