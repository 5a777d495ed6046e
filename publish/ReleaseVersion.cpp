/*
 * Turns version texts into lists of numbers and compares them position by position. A repository's
 * version comes from its parsed index, so an index that is refused as a whole yields an empty
 * text.
 */
#include "publish/ReleaseVersion.h"

#include "publish/RepositoryIndex.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

QVector<qulonglong> partsOf(const QString &version)
{
    int start = 0;
    while (start < version.size() && !version.at(start).isDigit())
        ++start;
    QVector<qulonglong> parts;
    for (const QString &part : version.mid(start).split(QLatin1Char('.'))) {
        int digits = 0;
        while (digits < part.size() && part.at(digits).isDigit())
            ++digits;
        // toULongLong gives 0 for no digits or for a number beyond 64 bits, so "1.x.3" becomes 1,
        // 0, 3.
        parts.append(part.left(digits).toULongLong());
    }
    return parts;
}

} // namespace

int compareReleaseVersions(const QString &a, const QString &b)
{
    const QVector<qulonglong> left = partsOf(a);
    const QVector<qulonglong> right = partsOf(b);
    const int count = std::max(left.size(), right.size());
    for (int i = 0; i < count; ++i) {
        // The shorter list is padded with zeros, which makes "1.5" equal to "1.5.0".
        const qulonglong l = i < left.size() ? left.at(i) : 0;
        const qulonglong r = i < right.size() ? right.at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

QString productVersionInRepository(const QString &updatesXmlPath)
{
    const std::optional<RepositoryIndex> index = readRepositoryIndexAt(updatesXmlPath);
    return index ? index->componentVersions.value(QStringLiteral("Starlingcraft")) : QString();
}
