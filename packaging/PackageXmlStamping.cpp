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

// The lines that say why a package.xml cannot be read, or nothing when it
// was read into document.
QStringList readPackageXml(const QString &path, QDomDocument &document)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return {QStringLiteral("无法打开package.xml"), QStringLiteral("原因：%1：%2").arg(path, input.errorString())};
    // The default reader drops white-space-only text, so the file comes
    // back with our indentation whatever it had before.
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&input, false, &message, &line, &column)) {
        return {QStringLiteral("无法解析package.xml"),
                QStringLiteral("原因：%1 第%2行第%3列：%4").arg(path).arg(line).arg(column).arg(message)};
    }
    return {};
}

} // namespace

QStringList packageXmlProblem(const QString &path)
{
    QDomDocument document;
    return readPackageXml(path, document);
}

bool stampPackageXml(const QString &path, const QString &versionString, const QDate &releaseDate,
                     LogSink &log)
{
    QDomDocument document;
    const QStringList problem = readPackageXml(path, document);
    if (!problem.isEmpty()) {
        for (const QString &line : problem)
            log.appendLine(line);
        return false;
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
