#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One component of a repository as repogen writes it.
struct FixtureComponent
{
    QString name;
    QString version;
    QByteArray content;  // <name>/<version>content.7z, with its .sha1 beside it
    QByteArray meta;     // <name>/<version>meta.7z, whose SHA-1 Updates.xml states
};

// Writes a repository into folder the way the installer framework's repogen
// lays it out: for every component its data archive, the ".sha1" beside it
// and its metadata archive, then the combined metadata archive
// metadataName, and Updates.xml naming all of them with their SHA-1s.
void writeRepository(const QString &folder, const QVector<FixtureComponent> &components,
                     const QString &metadataName, const QByteArray &metadata);

// The lower-case hexadecimal SHA-1 of the bytes.
QByteArray sha1Of(const QByteArray &bytes);

// Two releases of the product on which a share fills up: the product's
// archives get new names with its new version, while RuntimeEnv keeps
// version 1.0 and so replaces its data archive (8 KiB), the ".sha1" beside
// it and its metadata archive (4 KiB, then 64 KiB) under the same names.
// With 40 KiB left free on the share after the previous release, the new
// names and the first two replacements fit and the metadata archive does
// not.
QVector<FixtureComponent> previousReleaseComponents();
QVector<FixtureComponent> nextReleaseComponents();
inline QString previousMetadataName() { return QStringLiteral("2024-05-10-1200_meta.7z"); }
inline QString nextMetadataName() { return QStringLiteral("2024-05-17-1200_meta.7z"); }
constexpr qint64 freeBytesForTheNextRelease = 40 * 1024;

// The line an upload of the next release over the previous one ends with
// when the share fills up at RuntimeEnv's metadata archive.
QString lineOfTheFullShare();
