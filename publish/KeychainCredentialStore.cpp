#include "publish/KeychainCredentialStore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>

std::optional<QString> KeychainCredentialStore::readPassword(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(account);
    QEventLoop wait;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, [&] {
        finished = true;
        wait.quit();
    });
    job.start();
    if (!finished)
        wait.exec();
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}
