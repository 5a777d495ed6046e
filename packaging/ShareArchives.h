#pragma once

#include "packaging/ComponentKeyFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The release share's repository as a packaging run reads it: what a
// component's released archives hold, and the archives themselves. Read
// through the ordinary file functions; where the share needs a connection
// that only the upload opens, it is simply not readable.
class ShareArchives
{
public:
    // No folder: no release share is configured.
    explicit ShareArchives(const QString &repositoryFolder);

    bool isConfigured() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }
    // The repository folder can be listed; its components may still be absent.
    bool isReadable() const;

    // The key file beside a component's archives; none when it has none.
    std::optional<ComponentKey> componentKey(const QString &package) const;

    // The SHA-1 the share states for one of a component's archives (its
    // name in the data folder), lower case; empty when it states none.
    QByteArray statedSha1(const QString &package, const QString &version, const QString &archive) const;

    // Copies that archive to target (which must not exist), checking its
    // SHA-1 against the stated one in the same pass. False when it cannot be
    // read or does not match; no target is left then.
    bool fetch(const QString &package, const QString &version, const QString &archive, const QString &target) const;

private:
    QString archivePath(const QString &package, const QString &version, const QString &archive) const;

    QString m_folder;
};
