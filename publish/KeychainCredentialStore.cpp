#include "publish/KeychainCredentialStore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>

namespace {

constexpr KeychainKind platformKeychain =
#ifdef Q_OS_WIN
    KeychainKind::WindowsCredentialManager;
#else
    KeychainKind::SecretService;
#endif

QString fromUtf16LittleEndian(const QByteArray &bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        const auto low = static_cast<uchar>(bytes.at(2 * i));
        const auto high = static_cast<uchar>(bytes.at(2 * i + 1));
        text[i] = QChar(static_cast<ushort>(low | (high << 8)));
    }
    return text;
}

} // namespace

KeychainEntry keychainEntryFor(const QString &service, const QString &account, KeychainKind kind)
{
    if (kind == KeychainKind::WindowsCredentialManager)
        return {service, service + QLatin1Char('/') + account};
    return {service, account};
}

QString passwordFromStoredBytes(const QByteArray &bytes, KeychainKind kind)
{
    if (kind == KeychainKind::WindowsCredentialManager && bytes.size() % 2 == 0)
        return fromUtf16LittleEndian(bytes);
    return QString::fromUtf8(bytes);
}

std::optional<QString> KeychainCredentialStore::readPassword(const QString &service, const QString &account)
{
    const KeychainEntry entry = keychainEntryFor(service, account, platformKeychain);
    QKeychain::ReadPasswordJob job(entry.service);
    job.setAutoDelete(false);
    job.setKey(entry.key);
    QEventLoop wait;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, [&] {
        finished = true;
        wait.quit();
    });
    job.start();
    // Never wait for an answer that has already come.
    if (!finished)
        wait.exec();
    // A missing entry, a locked keyring or no keyring at all: each leaves the
    // connection to the system's own credentials.
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return passwordFromStoredBytes(job.binaryData(), platformKeychain);
}
