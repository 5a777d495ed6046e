/*
 * Picks the top-level files out of a folder listing, sets their already computed digests out as
 * text, and saves that text through a temporary file.
 */
#include "packaging/InstallerChecksums.h"

#include <QSaveFile>

QByteArray installerChecksums(const FolderListing &output, const QString &checksumsName)
{
    QByteArray checksums;
    for (const ListedFile &file : output.files) {
        // "setup.exe" is listed, "repository/a.7z" is not; the checksum file cannot hold its own
        // digest.
        if (file.path.contains(QLatin1Char('/')) || file.path == checksumsName)
            continue;
        checksums += file.digest.sha256 + "  " + file.path.toUtf8() + '\n';
    }
    return checksums;
}

bool writeInstallerChecksums(const QString &path, const QByteArray &checksums)
{
    QSaveFile file(path);
    // A short write stops before commit(), so the temporary file is discarded and an earlier file
    // stays.
    return file.open(QIODevice::WriteOnly) && file.write(checksums) == checksums.size() && file.commit();
}
