#pragma once

#include "packaging/ReleaseRecord.h"

#include <QByteArray>
#include <QString>

// What customers check a downloaded installer against: one
// "<sha256>  <name>" line for each file directly in output/ (the installers;
// the repository's archives have checksums of their own), in the listing's
// order, in the form sha256sum writes and reads. checksumsName, the file
// the lines go into, is left out. Empty when there is no installer.
QByteArray installerChecksums(const FolderListing &output, const QString &checksumsName);

// Writes them into a file in one step: a reader finds the whole file or
// none. False when it could not be written.
bool writeInstallerChecksums(const QString &path, const QByteArray &checksums);
