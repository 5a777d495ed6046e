#include "packaging/PackageXmlStamping.h"

#include "tools/LogSink.h"

#include <QByteArray>
#include <QDate>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Replaces the text of a direct child of the root; an element that is
// missing, empty or starts with another element stays as it is.
void setChildText(const QDomElement &root, const QString &childName, const QString &text)
{
    QDomNode firstChild = root.firstChildElement(childName).firstChild();
    if (!firstChild.isNull() && !firstChild.isElement())
        firstChild.setNodeValue(text);
}

QByteArray serialised(const QDomDocument &document)
{
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    // The installer tools read the file in the encoding its declaration
    // names, so that is what it is written in (UTF-8 without one). The
    // stream adds no byte-order mark and the document writes plain "\n".
    // A declaration keeps its values, though not its quotes: the parser
    // does not remember them.
    document.save(stream, 2, QDomNode::EncodingFromDocument);
    stream.flush();
    return bytes;
}

bool replaceContent(const QString &path, const QByteArray &content)
{
    // Written beside the original and moved over it, so that a failed write
    // leaves the old file rather than a truncated one.
    QSaveFile replacement(path);
    if (replacement.open(QIODevice::WriteOnly)) {
        replacement.write(content);
        return replacement.commit();
    }
    // A folder that takes no new entries may still let the file itself be
    // rewritten in place.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

} // namespace

bool stampPackageXml(const QString &path, const QString &versionString, const QDate &releaseDate,
                     LogSink &log)
{
    QDomDocument document;
    {
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly)) {
            log.appendLine(QStringLiteral("无法打开package.xml"));
            return false;
        }
        // The default reader drops white-space-only text, so the file comes
        // back with our indentation whatever it had before.
        if (!document.setContent(&input, false)) {
            log.appendLine(QStringLiteral("无法解析package.xml"));
            return false;
        }
    }

    const QDomElement root = document.documentElement();
    setChildText(root, QStringLiteral("Version"), versionString);
    // The C locale: the system's own could bring other digits into the file.
    setChildText(root, QStringLiteral("ReleaseDate"),
                 QLocale::c().toString(releaseDate, QStringLiteral("yyyy-MM-dd")));

    if (!replaceContent(path, serialised(document))) {
        log.appendLine(QStringLiteral("无法写入package.xml"));
        return false;
    }
    log.appendLine(QStringLiteral("修改package.xml完成"));
    return true;
}
