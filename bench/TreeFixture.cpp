/*
 * Generates a folder tree of predictable size and content for the benchmarks, and words its shape
 * for the result table. Sizes grow linearly from the first file to the last across all folders,
 * not within each one.
 */
#include "TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTextStream>

QString TreeShape::describe() const
{
    const auto size = [](qint64 bytes) {
        // A larger unit is used only for exact multiples, so nothing is rounded: 2048 becomes "2
        // KiB", 1536 stays "1536 B".
        if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
            return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
        if (bytes >= 1024 && bytes % 1024 == 0)
            return QStringLiteral("%1 KiB").arg(bytes / 1024);
        return QStringLiteral("%1 B").arg(bytes);
    };
    const QString sizes = minBytes == maxBytes
        ? size(minBytes)
        : QStringLiteral("%1-%2").arg(size(minBytes), size(maxBytes));
    const QLocale english(QLocale::English);
    return QStringLiteral("%1 files of %2 in %3 folders")
        .arg(english.toString(fileCount()), sizes, english.toString(folders));
}

void writeTree(const QString &root, const TreeShape &shape)
{
    // One buffer of the largest size serves the whole tree; each file is a prefix of it.
    QByteArray content(static_cast<int>(shape.maxBytes), '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7 + i / 61) % 26);

    const int files = shape.fileCount();
    const qint64 spread = shape.maxBytes - shape.minBytes;
    int written = 0;
    for (int folder = 0; folder < shape.folders; ++folder) {
        const QString folderPath =
            QStringLiteral("%1/folder%2").arg(root).arg(folder, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folderPath);
        for (int file = 0; file < shape.filesPerFolder; ++file, ++written) {
            // With four files from 100 to 400 bytes, the spread of 300 gives 100, 200, 300 and
            // 400. A single file gets minBytes, which also avoids dividing by zero.
            const qint64 bytes = shape.minBytes + (files > 1 ? spread * written / (files - 1) : 0);
            QFile out(QStringLiteral("%1/file%2.dat").arg(folderPath).arg(file, 4, 10, QLatin1Char('0')));
            if (!out.open(QIODevice::WriteOnly) || out.write(content.constData(), bytes) != bytes) {
                QTextStream(stderr) << "bench: cannot write fixture file " << out.fileName() << '\n';
                return;
            }
        }
    }
}
