/*
 * Builds installer repositories from in-memory components, with checksums computed from the very
 * bytes written. The two release lists feed writeRepository, and their sizes are chosen so that
 * the second overruns the space left after the first.
 */
#include "support/RepositoryFixture.h"

#include "support/FileTree.h"

#include <QCryptographicHash>

QByteArray sha1Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

void writeRepository(const QString &folder, const QVector<FixtureComponent> &components,
                     const QString &metadataName, const QByteArray &metadata)
{
    QByteArray updates = "<Updates>\n <ApplicationName>{AnyApplication}</ApplicationName>\n"
                         " <ApplicationVersion>1.0.0</ApplicationVersion>\n <Checksum>true</Checksum>\n";
    for (const FixtureComponent &component : components) {
        // The version is a file name prefix, not a folder: "RuntimeEnv/1.0" becomes
        // "RuntimeEnv/1.0content.7z".
        const QString prefix = folder + QLatin1Char('/') + component.name + QLatin1Char('/') + component.version;
        FileTree::writeFileAt(prefix + QStringLiteral("content.7z"), component.content);
        FileTree::writeFileAt(prefix + QStringLiteral("content.7z.sha1"), sha1Of(component.content));
        FileTree::writeFileAt(prefix + QStringLiteral("meta.7z"), component.meta);
        // Names and versions go into the XML unescaped, so they must not contain characters such
        // as & or <. The SHA1 here is that of the metadata archive; the data archive's sits in its
        // own file.
        updates += " <PackageUpdate>\n  <Name>" + component.name.toUtf8() + "</Name>\n  <Version>"
            + component.version.toUtf8() + "</Version>\n  <DownloadableArchives>content.7z</DownloadableArchives>\n"
            + "  <SHA1>" + sha1Of(component.meta) + "</SHA1>\n </PackageUpdate>\n";
    }
    updates += " <SHA1>" + sha1Of(metadata) + "</SHA1>\n <MetadataName>" + metadataName.toUtf8()
        + "</MetadataName>\n</Updates>\n";
    FileTree::writeFileAt(folder + QLatin1Char('/') + metadataName, metadata);
    FileTree::writeFileAt(folder + QStringLiteral("/Updates.xml"), updates);
}

QVector<FixtureComponent> previousReleaseComponents()
{
    return {
        {QStringLiteral("RuntimeEnv"), QStringLiteral("1.0"), QByteArray(8 * 1024, 'r'), QByteArray(4 * 1024, 'm')},
        {QStringLiteral("Starlingcraft"), QStringLiteral("V1.5.2.3.3"), QByteArray(4 * 1024, 's'), "product meta 3"},
    };
}

QVector<FixtureComponent> nextReleaseComponents()
{
    // RuntimeEnv keeps its version while its bytes change, so its paths stay and its checksums
    // differ. Its metadata grows from 4 to 64 KiB, and even the 60 KiB of growth exceeds the 40
    // KiB left free.
    return {
        {QStringLiteral("RuntimeEnv"), QStringLiteral("1.0"), QByteArray(8 * 1024, 'R'), QByteArray(64 * 1024, 'M')},
        {QStringLiteral("Starlingcraft"), QStringLiteral("V1.5.2.3.4"), QByteArray(4 * 1024, 'S'), "product meta 4"},
    };
}

QString lineOfTheFullShare()
{
    // Counts one failed file, the metadata archive, and names the two RuntimeEnv files replaced
    // before it.
    return QStringLiteral("上传失败：1 个文件未能上传，而服务器上同名的 repository/RuntimeEnv/1.0content.7z, "
                          "repository/RuntimeEnv/1.0content.7z.sha1 已被替换：服务器上的更新信息可能与其中的文件不再一致，必须重新上传");
}
