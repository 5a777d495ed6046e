#pragma once

#include <QString>

#include <optional>

// Where the release share's password is kept: the operating system's
// credential store, never a file of the tool.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The stored password of an account, or nothing when none is stored.
    virtual std::optional<QString> readPassword(const QString &service, const QString &account) = 0;
};
