#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What one file of a package's data folder is, for the keys: its size and
// the SHA-256 of its bytes, or the target of a link (which an archive
// stores as a link).
struct FileIdentity
{
    qint64 size = 0;
    QByteArray sha256;  // lower-case hexadecimal; empty for a link
    QString linkTarget;
};

// The identities of files below a folder, by their relative paths.
using FileIdentities = QHash<QString, FileIdentity>;

// Reads every file once. None when a file cannot be read or stopRequested
// answered yes: a key that guessed would let a stale archive into a release.
std::optional<FileIdentities> identifyFiles(const QString &folder, const QStringList &relativePaths,
                                            const std::function<bool()> &stopRequested);

// The key of what a set of files and empty folders holds: relative paths
// and bytes, nothing of where they lie or when they were written, so that
// the same content staged again, on another day or desk, gives the same
// key. Every path must have its identity. Lower-case hexadecimal SHA-256.
QByteArray contentKey(const QStringList &files, const QStringList &emptyFolders, const FileIdentities &identities);

// The key of an archive made of that content: the content and everything
// else that shapes the archive's bytes, the compression level and the
// archiver itself (identified by its own bytes, so another build of the
// framework never takes an archive of the one before).
QByteArray archiveKey(const QByteArray &contentKey, int level, const QByteArray &archiverIdentity);

// The SHA-256 of the archiver's file; empty when it cannot be read.
QByteArray archiverIdentity(const QString &archiver);
