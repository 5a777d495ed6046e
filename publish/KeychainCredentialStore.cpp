#include "publish/KeychainCredentialStore.h"

#include <qt5keychain/keychain.h>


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

void KeychainCredentialStore::readPassword(const QString &service, const QString &account, const QObject *receiver,
                                           Answer answer)
{
    const KeychainEntry entry = keychainEntryFor(service, account, platformKeychain);
    // Deletes itself once it has answered. It is not the receiver's child:
    // the keyring's pending request still refers to it, so it has to live
    // until the keyring replies, even when nobody wants the reply any more.
    // The receiver as the connection's context keeps that reply from
    // reaching a receiver that has gone meanwhile.
    auto *job = new QKeychain::ReadPasswordJob(entry.service);
    job->setKey(entry.key);
    QObject::connect(job, &QKeychain::Job::finished, receiver, [answer](QKeychain::Job *finished) {
        const auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
        // A missing entry, a locked keyring or no keyring at all: each
        // leaves the connection to the system's own credentials.
        if (read->error() != QKeychain::NoError) {
            answer(std::nullopt);
            return;
        }
        answer(passwordFromStoredBytes(read->binaryData(), platformKeychain));
    });
    job->start();
}
