#include "packaging/MetadataNaming.h"

#include "fsutil/FileDigest.h"
#include "fsutil/FilePaths.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

namespace {

const QString metadataSuffix = QStringLiteral("_meta.7z");

// Twelve hexadecimal digits tell apart any two releases a desk will make;
// the full SHA-1 is stated beside the name anyway.
constexpr int shownSha1Digits = 12;

MetadataNaming failed(MetadataNaming naming, const QString &reason)
{
    naming.result = MetadataNaming::Result::Failed;
    naming.reason = reason;
    return naming;
}

bool save(const QString &path, const QDomDocument &document)
{
    // repogen indents by one space; the file stays as it wrote it, but for
    // the one name.
    const QByteArray text = document.toByteArray(1);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

} // namespace

MetadataNaming nameMetadataAfterContent(const QString &repository)
{
    MetadataNaming naming;
    const QString updatesPath = joinPath(repository, QStringLiteral("Updates.xml"));
    QFile updatesFile(updatesPath);
    QDomDocument updates;
    if (!updatesFile.open(QIODevice::ReadOnly) || !updates.setContent(&updatesFile))
        return failed(naming, QStringLiteral("无法读取 %1").arg(updatesPath));
    updatesFile.close();

    const QDomElement root = updates.documentElement();
    QDomElement nameElement = root.firstChildElement(QStringLiteral("MetadataName"));
    if (nameElement.isNull()) {
        naming.result = MetadataNaming::Result::Unnamed;
        return naming;
    }
    naming.previousName = nameElement.text().trimmed();
    naming.name = naming.previousName;
    if (!naming.previousName.endsWith(metadataSuffix) || naming.previousName.contains(QLatin1Char('/'))
        || naming.previousName.contains(QLatin1Char('\\')))
        return failed(naming, QStringLiteral("Updates.xml 中的名字不是 <时间>_meta.7z"));

    const QString previousPath = joinPath(repository, naming.previousName);
    const FileDigest digest = digestFile(previousPath, {}, true);
    if (digest.result != FileDigest::Result::Read)
        return failed(naming, QStringLiteral("无法读取 %1").arg(previousPath));
    // The SHA-1 beside the name is what installers check the archive
    // against; one that disagrees is a repository to rebuild, not to rename.
    const QString statedSha1 = root.firstChildElement(QStringLiteral("SHA1")).text().trimmed().toLower();
    if (!statedSha1.isEmpty() && statedSha1 != QString::fromLatin1(digest.sha1))
        return failed(naming, QStringLiteral("它的 SHA-1 与 Updates.xml 所记的不符"));

    const QString minute = naming.previousName.chopped(metadataSuffix.size());
    const QString ownMark = QLatin1Char('_') + QString::fromLatin1(digest.sha1.left(shownSha1Digits));
    // Named already, by an earlier pass over the same repository.
    if (minute.endsWith(ownMark)) {
        naming.result = MetadataNaming::Result::Renamed;
        return naming;
    }
    naming.name = minute + ownMark + metadataSuffix;
    const QString path = joinPath(repository, naming.name);

    // The archive first: a run cut short between the two leaves a
    // repository that names a missing file, which the upload's check
    // refuses, never one whose name points at other bytes.
    QFile::remove(path);
    if (!QFile::rename(previousPath, path))
        return failed(naming, QStringLiteral("无法改名为 %1").arg(naming.name));
    nameElement.firstChild().setNodeValue(naming.name);
    if (nameElement.firstChild().isNull())
        nameElement.appendChild(updates.createTextNode(naming.name));
    if (!save(updatesPath, updates)) {
        QFile::rename(path, previousPath);
        naming.name = naming.previousName;
        return failed(naming, QStringLiteral("无法写入 %1").arg(updatesPath));
    }
    naming.result = MetadataNaming::Result::Renamed;
    return naming;
}
