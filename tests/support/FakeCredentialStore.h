#pragma once

#include "publish/CredentialStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <utility>

// A credential store holding the passwords a test puts in, keyed by service
// and account, that remembers every lookup. It answers at once, from inside
// the look-up, as some system stores do; or, once told to answer later, it
// keeps the look-ups until the test lets them through, as a keyring waiting
// to be unlocked does.
class FakeCredentialStore : public CredentialStore
{
public:
    void store(const QString &service, const QString &account, const QString &password)
    {
        m_passwords.insert({service, account}, password);
    }

    void answerLater() { m_later = true; }

    void readPassword(const QString &service, const QString &account, const QObject *receiver,
                      Answer answer) override
    {
        lookups.append({service, account});
        const auto found = m_passwords.constFind({service, account});
        const std::optional<QString> password =
            found == m_passwords.constEnd() ? std::nullopt : std::optional<QString>(*found);
        if (m_later) {
            m_pending.append({receiver, std::move(answer), password});
            return;
        }
        // As a connection to no object: never answered.
        if (receiver)
            answer(password);
    }

    // Answers every look-up kept so far, as the system's stores do: only to
    // receivers still there. Returns how many answers were delivered.
    int answerPending()
    {
        const QList<Pending> pending = std::exchange(m_pending, {});
        int delivered = 0;
        for (const Pending &lookup : pending) {
            if (!lookup.receiver)
                continue;
            lookup.answer(lookup.password);
            ++delivered;
        }
        return delivered;
    }

    int pendingCount() const { return m_pending.size(); }

    QList<QPair<QString, QString>> lookups;

private:
    struct Pending
    {
        QPointer<const QObject> receiver;
        Answer answer;
        std::optional<QString> password;
    };

    QHash<QPair<QString, QString>, QString> m_passwords;
    bool m_later = false;
    QList<Pending> m_pending;
};
