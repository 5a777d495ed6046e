/*
 * Turns a ComponentKey into three "name=value" lines of text and back. The writer checks nothing
 * about the values; the reader does that, and gives either a key with all three fields filled or
 * none at all.
 */
#include "packaging/ComponentKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray versionField = "version=";
const QByteArray keyField = "content-sha256=";
const QByteArray archivesField = "archives=";

} // namespace

QString componentKeyFileName()
{
    return QStringLiteral("content-key.txt");
}

std::optional<ComponentKey> readComponentKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A few lines; anything larger is not ours.
    const QByteArray text = file.read(64 * 1024);
    ComponentKey key;
    // The order of the lines does not matter, unknown lines are passed over, and of a repeated
    // field the last one counts. Trimming also takes off the '\r' of a file saved with Windows
    // line ends.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith(versionField))
            key.version = QString::fromUtf8(line.mid(versionField.size()));
        else if (line.startsWith(keyField))
            key.key = line.mid(keyField.size());
        else if (line.startsWith(archivesField))
            key.archives = QString::fromUtf8(line.mid(archivesField.size())).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    // Empty names were skipped in the split, so "archives=," leaves no archive and is refused
    // here, while "a,,b" gives two.
    if (key.version.isEmpty() || key.key.size() != 64 || key.archives.isEmpty())
        return std::nullopt;
    for (const QString &archive : qAsConst(key.archives)) {
        // A name from a share leads nowhere but into the component's folder.
        if (archive.contains(QLatin1Char('/')) || archive.contains(QLatin1Char('\\')) || archive.startsWith(QLatin1Char('.')))
            return std::nullopt;
    }
    return key;
}

bool writeComponentKey(const QString &path, const ComponentKey &key)
{
    // QSaveFile puts its temporary file beside the target, so the folder has to exist first; where
    // it could not be made, open() fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(versionField + key.version.toUtf8() + '\n');
    file.write(keyField + key.key + '\n');
    file.write(archivesField + key.archives.join(QLatin1Char(',')).toUtf8() + '\n');
    // QSaveFile remembers a failed write, so commit() answers for the three above as well and then
    // leaves the old file in place.
    return file.commit();
}
