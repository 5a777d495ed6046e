#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// One file of a package's payload as it stood before anything compressed it.
struct ManifestFile
{
    QString path;       // below the package's data folder, with "/"
    qint64 size = 0;
    QByteArray sha256;  // lower-case hexadecimal

    bool operator==(const ManifestFile &other) const
    {
        return path == other.path && size == other.size && sha256 == other.sha256;
    }
};

// Files as lines of text, "<sha256> <size> <path>" in the order given, and
// back: how an archive's unpacked content is kept between runs. None from
// text that is not such lines.
QByteArray manifestFilesText(const QVector<ManifestFile> &files);
std::optional<QVector<ManifestFile>> manifestFilesFromText(const QByteArray &text);

// What one package's data folder holds: the files the installer framework
// compresses, and the ready archives at its top that it takes as they are.
struct PackageManifest
{
    QString package;                     // the package folder's name, as Updates.xml names it
    QVector<ManifestFile> files;         // in path order
    QVector<ManifestFile> readyArchives; // named by their file name
};

// Every package's payload, in package order: what the repository and the
// offline installer must give back, byte for byte. A plain value, so that
// whatever else wants the payload's content keys can take it as it is.
struct PayloadManifest
{
    QVector<PackageManifest> packages;

    const PackageManifest *package(const QString &name) const;
    qint64 fileCount() const;
};

// How recording a manifest went.
struct ManifestRecording
{
    PayloadManifest manifest;
    QStringList unreadable;  // files that could not be read through, absolute
    bool stopped = false;
};

// What the packages folder holds, listed without reading a byte: each
// package's data folder as the framework would take it (hidden entries at
// its top pass over), in package and path order.
struct PayloadListing
{
    struct Package
    {
        QString name;
        QString data;                     // the package's data folder, absolute
        QVector<ManifestFile> files;      // paths and sizes only
        QVector<ManifestFile> readyArchives;
    };

    QVector<Package> packages;

    qint64 bytes() const;
};

PayloadListing listPayload(const QString &packagesFolder);

// Reads every listed file on `threads` threads at once, stoppable between
// pieces of a file. bytesDone hears each file's size once it is read, from
// any of the threads.
ManifestRecording recordPayloadManifest(const PayloadListing &listing, int threads,
                                        const std::function<bool()> &stopRequested = {},
                                        const std::function<void(qint64)> &bytesDone = {});
