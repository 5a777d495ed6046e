/*
 * Parses an Updates.xml into the archives it names and extracts the SHA-1 from checksum files.
 * Both readers that take a path load it through readSmallFile, which turns every failure into
 * empty bytes that the parsers then refuse, so callers cannot tell a missing file from a malformed
 * one. Parsing is all or nothing: one unusable name discards the whole index.
 */
#include "publish/RepositoryIndex.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

namespace {

// A component name becomes a folder of the repository; one that climbs out
// of it, or nests, is not something repogen writes.
bool isPlainName(const QString &text)
{
    return !text.isEmpty() && !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'))
        && text != QLatin1String(".") && text != QLatin1String("..");
}

// As written: a value that is no SHA-1 at all then matches no archive,
// which is what an installer reading it would find too.
QByteArray sha1Text(const QString &text)
{
    return text.trimmed().toLower().toLatin1();
}

// An index or a checksum file; anything far larger is neither.
QByteArray readSmallFile(const QString &path)
{
    constexpr qint64 largestExpected = 64 * 1024 * 1024;
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestExpected)
        return QByteArray();
    return file.readAll();
}

QString childText(const QDomElement &element, const QString &name)
{
    // A missing child is a null element whose text is empty, so absent and blank look the same to
    // callers.
    return element.firstChildElement(name).text().trimmed();
}

std::optional<RepositoryIndex> readRepositoryIndex(const QByteArray &updatesXml)
{
    QDomDocument document;
    if (!document.setContent(updatesXml))
        return std::nullopt;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Updates"))
        return std::nullopt;

    RepositoryIndex index;
    for (QDomElement update = root.firstChildElement(QStringLiteral("PackageUpdate")); !update.isNull();
         update = update.nextSiblingElement(QStringLiteral("PackageUpdate"))) {
        const QString name = childText(update, QStringLiteral("Name"));
        const QString version = childText(update, QStringLiteral("Version"));
        if (!isPlainName(name) || !isPlainName(version))
            return std::nullopt;
        // A component listed twice keeps its last version here, while the archives of both entries
        // stay in the list.
        index.componentVersions.insert(name, version);
        const QString prefix = name + QLatin1Char('/') + version;
        const QStringList archives =
            childText(update, QStringLiteral("DownloadableArchives")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &archive : archives) {
            const QString archiveName = archive.trimmed();
            // Checked with the version in front because that is the file's name: "1.0" and
            // "data.7z" under component "A" give "A/1.0data.7z".
            if (!isPlainName(version + archiveName))
                return std::nullopt;
            index.archives.append({prefix + archiveName, QByteArray(), true});
        }
        const QDomElement sha1 = update.firstChildElement(QStringLiteral("SHA1"));
        // The element's presence decides: a component without one gets no metadata entry, an empty
        // one still does, with no SHA-1 stated.
        if (!sha1.isNull())
            index.archives.append({prefix + QStringLiteral("meta.7z"), sha1Text(sha1.text()), false});
    }
    const QString metadata = childText(root, QStringLiteral("MetadataName"));
    if (!metadata.isEmpty()) {
        if (!isPlainName(metadata))
            return std::nullopt;
        // childText looks only at direct children, so this is the root's own SHA1, not a
        // component's.
        index.archives.append({metadata, sha1Text(childText(root, QStringLiteral("SHA1"))), false});
    }
    return index;
}

QByteArray statedSha1(const QByteArray &checksumFile)
{
    // The anchors refuse a line that also carries a file name, as sha1sum writes it.
    static const QRegularExpression sha1(QStringLiteral("^[0-9a-fA-F]{40}$"));
    const QString text = QString::fromLatin1(checksumFile.trimmed());
    return sha1.match(text).hasMatch() ? text.toLower().toLatin1() : QByteArray();
}

} // namespace

QStringList RepositoryIndex::describedFiles() const
{
    QStringList files;
    for (const IndexedArchive &archive : archives) {
        files.append(archive.path);
        if (archive.checksumFileBeside)
            files.append(archive.path + QStringLiteral(".sha1"));
    }
    return files;
}

std::optional<RepositoryIndex> readRepositoryIndexAt(const QString &updatesXmlPath)
{
    return readRepositoryIndex(readSmallFile(updatesXmlPath));
}

QByteArray sha1StatedAt(const QString &checksumFilePath)
{
    return statedSha1(readSmallFile(checksumFilePath));
}

QString archiveProblemText(ArchiveProblem problem)
{
    // Without a default label, compilers can warn when a new ArchiveProblem has no text.
    switch (problem) {
    case ArchiveProblem::Missing:
        return QStringLiteral("文件不存在");
    case ArchiveProblem::Empty:
        return QStringLiteral("文件是空的");
    case ArchiveProblem::NoChecksumFile:
        return QStringLiteral("旁边没有 .sha1 文件");
    case ArchiveProblem::UnlikeIndex:
        return QStringLiteral("SHA-1 与 Updates.xml 中写的不同");
    case ArchiveProblem::UnlikeChecksumFile:
        return QStringLiteral("SHA-1 与它的 .sha1 文件中写的不同");
    case ArchiveProblem::SizeUnlikeUploaded:
        return QStringLiteral("大小与上传的文件不同");
    }
    return QString();
}
