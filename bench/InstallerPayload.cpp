/*
 * Generates made-up release payloads whose bytes are the same on every run, so that times and
 * sizes can be compared. Each kind of content has its own generator function, which controls how
 * well it compresses: random words, words drawn partly from a fixed table, or text from a short
 * vocabulary. One random generator passes through all files of a payload in turn, so adding,
 * removing or reordering files changes the bytes of those written after them. The built executable
 * has a generator of its own and leaves the payload untouched.
 */
#include "InstallerPayload.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <array>
#include <cstring>
#include <iterator>
#include <random>

namespace {

using Generator = std::mt19937_64;

void writeFile(const QString &path, const QByteArray &content)
{
    // Cuts off the part after the last slash: "a/b/c.txt" gives the folder "a/b". Paths must
    // therefore use forward slashes.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

// Random bytes: what a compressor meets in recordings and archives.
QByteArray compressedData(Generator &random, qint64 bytes)
{
    QByteArray data(static_cast<int>(bytes), Qt::Uninitialized);
    for (qint64 i = 0; i + 8 <= bytes; i += 8) {
        // One draw gives 8 bytes, so a file of 1 MiB moves the shared generator on by 131072
        // draws.
        const quint64 word = random();
        memcpy(data.data() + i, &word, 8);
    }
    return data;
}

// Machine code repeats a limited set of instruction patterns, some far more
// often than others, between addresses and constants that look random.
QByteArray binaryData(Generator &random, qint64 bytes)
{
    // Built once from a seed of its own, so all binaries share the same patterns and building the
    // table takes nothing from the caller's generator.
    static const std::array<quint64, 1024> patterns = [] {
        Generator seed(1024);
        std::array<quint64, 1024> words{};
        for (quint64 &word : words)
            word = seed();
        return words;
    }();
    QByteArray data(static_cast<int>(bytes), Qt::Uninitialized);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (qint64 i = 0; i + 8 <= bytes; i += 8) {
        // About 70 % of the words come from the table. A draw of 0.35 gives 0.1225 / 0.49 * 1023,
        // index 255, so half of these picks fall in the lowest quarter. Draws stay below 0.7,
        // which keeps the index within the 1024 entries.
        const double draw = unit(random);
        // Squaring the draw makes the low patterns the common ones.
        const quint64 word = draw < 0.7 ? patterns[static_cast<std::size_t>(draw * draw / 0.49 * 1023)] : random();
        memcpy(data.data() + i, &word, 8);
    }
    return data;
}

QByteArray textData(Generator &random, qint64 bytes)
{
    static const char *const words[] = {
        "contour", "locate",  "camera",   "plugin",  "release", "version", "payload",  "installer",
        "setting", "value",   "tracker",  "outline", "frame",   "image",   "offset",   "scale",
        "return",  "if",      "else",     "for",     "const",   "QString", "int",      "double",
        "<name>",  "</name>", "<value>",  "</value>", "=",      "true",    "false",    "0.5",
    };
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    QByteArray text;
    // The loop can overshoot by one word and its separator, at most 10 characters, so 16 spare
    // bytes avoid a reallocation.
    text.reserve(static_cast<int>(bytes) + 16);
    int lineLength = 0;
    while (text.size() < bytes) {
        text += words[pick(random)];
        // Counts a flat 8 per word, whatever its length. Nine words make 72 and the tenth 80, so a
        // line ends after every tenth word.
        lineLength += 8;
        if (lineLength > 72) {
            text += '\n';
            lineLength = 0;
        } else {
            text += ' ';
        }
    }
    // Cuts the last word short if need be, so the size is exact.
    text.truncate(static_cast<int>(bytes));
    return text;
}

QString mebibytes(qint64 bytes)
{
    const double value = static_cast<double>(bytes) / (1024.0 * 1024.0);
    // One decimal below 10 and none from there on: "5.5 MiB", but "120 MiB".
    return QLocale(QLocale::English).toString(value, 'f', value < 10 ? 1 : 0)
        + QStringLiteral(" MiB");
}

} // namespace

qint64 InstallerPayloadShape::totalBytes() const
{
    // Each product is computed in 64 bits because the size per file is a qint64. The text share
    // rests on the average, so the written total can differ a little.
    return compressedFiles * compressedBytes + binaryFiles * binaryBytes + textFiles * textBytes
        + largeFiles * largeBytes;
}

QString InstallerPayloadShape::describe() const
{
    // The total includes the large files, while the binaries named here do not; those are added at
    // the end if there are any.
    const QString mix = QStringLiteral("%1 payload: %2 compressed, %3 binaries, %4 text files")
                            .arg(mebibytes(totalBytes()), mebibytes(compressedFiles * compressedBytes),
                                 mebibytes(binaryFiles * binaryBytes), QLocale(QLocale::English).toString(textFiles));
    if (largeFiles == 0)
        return mix;
    return mix + QStringLiteral(", %1 × %2 binaries").arg(largeFiles).arg(mebibytes(largeBytes));
}

void writeInstallerPayload(const QString &root, const InstallerPayloadShape &shape)
{
    // The fixed seed restarts the sequence on each call.
    Generator random(20240517);
    for (int i = 0; i < shape.compressedFiles; ++i)
        writeFile(QStringLiteral("%1/SimulatorCameraData/recording%2.dat").arg(root).arg(i),
                  compressedData(random, shape.compressedBytes));
    for (int i = 0; i < shape.binaryFiles; ++i)
        writeFile(QStringLiteral("%1/library%2.dll").arg(root).arg(i), binaryData(random, shape.binaryBytes));
    // Sizes spread from half to one and a half times the average.
    std::uniform_int_distribution<qint64> textSize(shape.textBytes / 2, shape.textBytes * 3 / 2);
    // Starts a new folder every 200 files: file 199 goes to group0 and file 200 to group1. The
    // size is drawn before the content, from the same generator.
    for (int i = 0; i < shape.textFiles; ++i)
        writeFile(QStringLiteral("%1/resources/group%2/file%3.txt").arg(root).arg(i / 200).arg(i),
                  textData(random, textSize(random)));
    // After the rest, so that a shape without them writes the same bytes as before.
    for (int i = 0; i < shape.largeFiles; ++i)
        writeFile(QStringLiteral("%1/engine%2.dll").arg(root).arg(i), binaryData(random, shape.largeBytes));
}

void writeBuiltExecutable(const QString &path, qint64 bytes, int build)
{
    // Build 1 seeds with 1001 and build 2 with 1002, so the random choices differ from the start
    // while the pattern table, and with it the compressibility, stays alike.
    Generator random(static_cast<Generator::result_type>(1000 + build));
    writeFile(path, binaryData(random, bytes));
}
