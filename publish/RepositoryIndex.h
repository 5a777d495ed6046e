#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// An archive that a repository's Updates.xml names, and how a reader of
// the repository checks it.
struct IndexedArchive
{
    QString path;           // relative to the repository's folder, with "/"
    QByteArray statedSha1;  // lower-case hexadecimal from Updates.xml; empty when it states none
    // A component's data archive: the installer framework puts its SHA-1 in
    // "<archive>.sha1" beside it, and the installers check the archive
    // against that file.
    bool checksumFileBeside = false;
};

// What an Updates.xml of the installer framework names: for every
// component its data archives ("<Name>/<Version><archive>", each with its
// ".sha1") and its metadata archive ("<Name>/<Version>meta.7z" with the
// SHA-1 the component states), and the repository's combined metadata
// archive (MetadataName with the repository's SHA-1).
struct RepositoryIndex
{
    QVector<IndexedArchive> archives;
    QMap<QString, QString> componentVersions;  // by component name

    // Every file an installer fetches through the index: the archives and
    // the ".sha1" files beside the data archives.
    QStringList describedFiles() const;
};

// The index of the Updates.xml at a path; none when it cannot be read or is
// not an Updates.xml that can be read (not XML, another root, a component
// without a name or a version, a name that would lead out of the
// repository).
std::optional<RepositoryIndex> readRepositoryIndexAt(const QString &updatesXmlPath);

// The SHA-1 the ".sha1" file at a path states, lower case, or an empty text
// when it cannot be read or holds none: the framework writes forty
// hexadecimal digits and nothing else, and a line end added by hand is
// allowed.
QByteArray sha1StatedAt(const QString &checksumFilePath);

// What can be wrong with an archive that an Updates.xml names, as the check
// before an upload and the reading back after it find it.
enum class ArchiveProblem {
    Missing,
    Empty,
    NoChecksumFile,        // a data archive without its ".sha1"
    UnlikeIndex,           // its SHA-1 is not the one Updates.xml states
    UnlikeChecksumFile,    // its SHA-1 is not the one its ".sha1" states
    SizeUnlikeUploaded,    // on the share: not the size of the file uploaded
};

// The words for a problem, as the lines about an archive end.
QString archiveProblemText(ArchiveProblem problem);
