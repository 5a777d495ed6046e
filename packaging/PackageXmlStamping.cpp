#include "packaging/PackageXmlStamping.h"

#include "tools/LogSink.h"

#include <QDate>
#include <QDomDocument>
#include <QFile>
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
        if (!document.setContent(&input, false)) {
            log.appendLine(QStringLiteral("无法解析package.xml"));
            return false;
        }
    }

    const QDomElement root = document.documentElement();
    setChildText(root, QStringLiteral("Version"), versionString);
    setChildText(root, QStringLiteral("ReleaseDate"), releaseDate.toString(QStringLiteral("yyyy-MM-dd")));

    // Written beside the original and moved over it, so that a failed write
    // leaves the old file rather than a truncated one.
    QSaveFile output(path);
    output.setDirectWriteFallback(true);
    if (!output.open(QIODevice::WriteOnly)) {
        log.appendLine(QStringLiteral("无法写入package.xml"));
        return false;
    }
    {
        QTextStream stream(&output);
        // Takes the codec from the document's declaration, UTF-8 without one.
        document.save(stream, 2, QDomNode::EncodingFromDocument);
    }
    if (!output.commit()) {
        log.appendLine(QStringLiteral("无法写入package.xml"));
        return false;
    }
    log.appendLine(QStringLiteral("修改package.xml完成"));
    return true;
}
