#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The process acting as a user who is not root, for the cases that only
// permission bits make: root reads and removes whatever it likes. The user
// is made by scripts/install-deps.sh. A test that is not root already runs
// as such a user and keeps doing so.
class ActingUser
{
public:
    // Hands the folder, and all in it, to the user, then acts as the user
    // (every thread of the process) until the object goes, with HOME in the
    // folder. Null, with why, where the machine has no such user or is not
    // a POSIX one.
    static std::unique_ptr<ActingUser> become(const QString &folder, QString &why);

    ~ActingUser();
    ActingUser(const ActingUser &) = delete;
    ActingUser &operator=(const ActingUser &) = delete;

private:
    ActingUser(bool switched, const QByteArray &previousHome)
        : m_switched(switched)
        , m_previousHome(previousHome)
    {
    }

    const bool m_switched;
    const QByteArray m_previousHome;
};
