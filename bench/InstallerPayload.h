#pragma once

#include <QString>

// The mix of a release payload that matters to the installer tools'
// compression: already compressed data (camera recordings, archives) that
// does not shrink, binaries that shrink about by half, and many small text
// files (translations, configuration, scripts) that shrink a lot; and a
// few large binaries, which no split can share out and which therefore
// bound what compressing in parts gains.
struct InstallerPayloadShape
{
    int compressedFiles = 0;
    qint64 compressedBytes = 0;  // per file
    int binaryFiles = 0;
    qint64 binaryBytes = 0;      // per file
    int textFiles = 0;
    qint64 textBytes = 0;        // per file, on average
    int largeFiles = 0;
    qint64 largeBytes = 0;       // per file, binaries

    qint64 totalBytes() const;
    QString describe() const;
};

// Writes a payload of that shape under root, the same bytes for the same
// shape on every run so that runs compare.
void writeInstallerPayload(const QString &root, const InstallerPayloadShape &shape);

// Writes a binary of that size at path whose bytes follow the build number:
// another number stands for the executable rebuilt.
void writeBuiltExecutable(const QString &path, qint64 bytes, int build);
