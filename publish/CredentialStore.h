#pragma once

#include <QString>

class QObject;

#include <functional>
#include <optional>

// Where the release share's password is kept: the operating system's
// credential store, never a file of the tool.
class CredentialStore
{
public:
    // The stored password of an account, or nothing when none is stored.
    using Answer = std::function<void(std::optional<QString> password)>;

    virtual ~CredentialStore() = default;

    // Looks the password up without waiting for the store: answer is called
    // on the receiver's thread once it is known, possibly before this
    // returns. A store can take as long as it likes (a keyring waiting to be
    // unlocked), so the answer is never delivered once the receiver is gone.
    virtual void readPassword(const QString &service, const QString &account, const QObject *receiver,
                              Answer answer) = 0;
};
