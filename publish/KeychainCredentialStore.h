#pragma once

#include "publish/CredentialStore.h"

// The system keychain: Credential Manager on Windows, the Secret Service on Linux.
class KeychainCredentialStore final : public CredentialStore
{
public:
    std::optional<QString> readPassword(const QString &service, const QString &account) override;
};
