#pragma once

#include "publish/CredentialStore.h"

#include <QHash>
#include <QPair>
#include <QString>

// A credential store holding the passwords a test puts in, keyed by service
// and account, that remembers every lookup.
class FakeCredentialStore : public CredentialStore
{
public:
    void store(const QString &service, const QString &account, const QString &password)
    {
        m_passwords.insert({service, account}, password);
    }

    std::optional<QString> readPassword(const QString &service, const QString &account) override
    {
        lookups.append({service, account});
        const auto found = m_passwords.constFind({service, account});
        if (found == m_passwords.constEnd())
            return std::nullopt;
        return *found;
    }

    QList<QPair<QString, QString>> lookups;

private:
    QHash<QPair<QString, QString>, QString> m_passwords;
};
