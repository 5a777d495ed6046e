#pragma once

#include "publish/CredentialStore.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// A credential store holding the passwords a test puts in, keyed by service
// and account, that remembers every lookup. It answers at once, from inside
// the look-up, as some system stores do.
class FakeCredentialStore : public CredentialStore
{
public:
    void store(const QString &service, const QString &account, const QString &password)
    {
        m_passwords.insert({service, account}, password);
    }

    void readPassword(const QString &service, const QString &account, Answer answer) override
    {
        lookups.append({service, account});
        const auto found = m_passwords.constFind({service, account});
        if (found == m_passwords.constEnd()) {
            answer(std::nullopt);
            return;
        }
        answer(*found);
    }

    QList<QPair<QString, QString>> lookups;

private:
    QHash<QPair<QString, QString>, QString> m_passwords;
};
