#include "support/ActingUser.h"

#include <QFile>

#include <ftw.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const char *const testUserName = "starlingcraft-tester";

uid_t handedUid = 0;
gid_t handedGid = 0;

int handOver(const char *path, const struct stat *, int, struct FTW *)
{
    return ::lchown(path, handedUid, handedGid) == 0 ? 0 : -1;
}

} // namespace

std::unique_ptr<ActingUser> ActingUser::become(const QString &folder, QString &why)
{
    const QByteArray previousHome = qgetenv("HOME");
    if (::geteuid() != 0)
        return std::unique_ptr<ActingUser>(new ActingUser(false, previousHome));
#ifdef __SANITIZE_ADDRESS__
    // A program started while the process acts as another user runs with
    // two users of its own; the leak checker refuses to inspect such a
    // program and fails it at its end, whatever it did.
    why = QStringLiteral("the leak checker cannot inspect a program started as another user");
    return nullptr;
#endif
    const passwd *const user = ::getpwnam(testUserName);
    if (!user) {
        why = QStringLiteral("there is no user \"%1\" to act as (scripts/install-deps.sh makes it)")
                  .arg(QLatin1String(testUserName));
        return nullptr;
    }
    handedUid = user->pw_uid;
    handedGid = user->pw_gid;
    if (::nftw(QFile::encodeName(folder).constData(), handOver, 16, FTW_PHYS) != 0) {
        why = QStringLiteral("the fixture could not be handed to the test user");
        return nullptr;
    }
    // Git and other tools read their settings from HOME, which must be the
    // user's to read.
    qputenv("HOME", QFile::encodeName(folder));
    if (::setegid(handedGid) != 0 || ::seteuid(handedUid) != 0) {
        ::setegid(0);
        qputenv("HOME", previousHome);
        why = QStringLiteral("the process could not act as the test user");
        return nullptr;
    }
    return std::unique_ptr<ActingUser>(new ActingUser(true, previousHome));
}

ActingUser::~ActingUser()
{
    if (m_switched) {
        ::seteuid(0);
        ::setegid(0);
    }
    qputenv("HOME", m_previousHome);
}
