#pragma once

#include "publish/CredentialStore.h"

#include <QByteArray>
#include <QString>

// The system keychain through QtKeychain: the Secret Service on Linux, the
// Credential Manager on Windows. Operators put the password there with the
// system's own tools, so the entry has to look the way those tools write it.
class KeychainCredentialStore final : public CredentialStore
{
public:
    void readPassword(const QString &service, const QString &account, const QObject *receiver,
                      Answer answer) override;
};

// The two ways a keychain files an entry. The macOS keychain files them like
// the Secret Service.
enum class KeychainKind {
    SecretService,             // service and account are separate attributes
    WindowsCredentialManager,  // one target name per generic credential
};

// The service and key handed to QtKeychain for an account.
struct KeychainEntry
{
    QString service;
    QString key;
};

// QtKeychain names a Windows credential by its key alone and drops the
// service, so there the key carries the service in front of the account;
// a bare account name could well be another program's credential.
KeychainEntry keychainEntryFor(const QString &service, const QString &account, KeychainKind kind);

// The password in the bytes a keychain holds. The Secret Service keeps
// UTF-8. cmdkey and the Credential Manager write a generic credential's
// password as UTF-16LE; an odd number of bytes cannot be that and is read as
// UTF-8, the way QtKeychain itself would have written it.
QString passwordFromStoredBytes(const QByteArray &bytes, KeychainKind kind);
