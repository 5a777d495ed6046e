/*
 * Checks how the password for the release share gets from a credential store to the connection an
 * upload opens. One test runs a whole upload against fakes, two call the naming and decoding
 * functions directly, and the last two put a real entry into the platform's keychain and read it
 * back through KeychainCredentialStore. Those last two skip unless a private Secret Service
 * session or Windows is present. An absent password is an empty optional throughout, distinct from
 * a stored empty string.
 */
#include "publish/KeychainCredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "support/UploadRun.h"
#include "support/CollectingLog.h"
#include "support/CompleteRun.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeShareConnection.h"
#include "support/GenericCredential.h"
#include "support/LocalShare.h"

#include <qt5keychain/keychain.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>

#include <optional>

// QTest keeps row values in QVariant, so both types must be declared as metatypes before addColumn
// and QFETCH can use them.
Q_DECLARE_METATYPE(KeychainKind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What the store answers, waited for.
std::optional<QString> readBack(CredentialStore &store, const QString &service, const QString &account)
{
    // Kept apart from the password because an empty optional is itself a valid answer and can't
    // signal that one has arrived.
    bool answered = false;
    std::optional<QString> password;
    // Declared after the two locals the callback writes to by reference, so it is destroyed before
    // them.
    const QObject receiver;
    store.readPassword(service, account, &receiver, [&](std::optional<QString> found) {
        answered = true;
        password = std::move(found);
    });
    // After 30 seconds without an answer the loop gives up and the result stays an empty optional.
    QDeadlineTimer deadline(30000);
    // qWait keeps the event loop running so an asynchronous answer can be delivered; a callback
    // that fires inside readPassword skips the loop entirely.
    while (!answered && !deadline.hasExpired())
        QTest::qWait(5);
    return password;
}

// The upload looks passwords up under exactly this text. The rows for Credential Manager spell it
// out again inside their target names, so a change here has to be repeated there.
const QString releaseService = QStringLiteral("Starlingcraft release share");

// Runs the job to its end and has no timeout of its own. The job must still exist when finished is
// emitted, so a caller with a job on the stack has to turn auto-delete off first.
void waitFor(QKeychain::Job &job)
{
    QEventLoop wait;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, &QEventLoop::quit);
    job.start();
    wait.exec();
}

} // namespace

// QTest finds these slots through the meta-object and pairs a test with its rows by the _data
// suffix. Renaming only one of a pair leaves QFETCH without its columns.
class CredentialsTest : public QObject
{
    Q_OBJECT

private slots:
    void connectionGetsTheStoredPasswordOfTheAccount_data();
    void connectionGetsTheStoredPasswordOfTheAccount();
    void keychainEntryCarriesServiceAndAccount_data();
    void keychainEntryCarriesServiceAndAccount();
    void storedPasswordIsDecodedAsTheKeychainToolsWriteIt_data();
    void storedPasswordIsDecodedAsTheKeychainToolsWriteIt();
    void secretServiceEntryIsReadBack_data();
    void secretServiceEntryIsReadBack();
    void credentialManagerEntryIsReadBack_data();
    void credentialManagerEntryIsReadBack();
};

// lookedUp says whether the store may be asked at all; passedPassword is what the connection must
// receive afterwards.
void CredentialsTest::connectionGetsTheStoredPasswordOfTheAccount_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("lookedUp");
    QTest::addColumn<std::optional<QString>>("passedPassword");

    const std::optional<QString> none;
    const std::optional<QString> secret(QStringLiteral("s3cret"));
    QTest::newRow("stored password") << QStringLiteral("builder") << secret << true << secret;
    QTest::newRow("no entry: the system's own credentials") << QStringLiteral("builder") << none << true << none;
    // The optional holds an empty string here, so the connection must get a value and not the
    // empty optional of the row above.
    QTest::newRow("stored empty password is still a password")
        << QStringLiteral("builder") << std::optional<QString>(QString()) << true
        << std::optional<QString>(QString());
    // A secret is filed even under the empty user name, so a lookup would find it. The test passes
    // only if the upload never asks and hands over no password.
    QTest::newRow("no user: the operator's own account") << QString() << secret << false << none;
}

void CredentialsTest::connectionGetsTheStoredPasswordOfTheAccount()
{
    QFETCH(QString, user);
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, lookedUp);
    QFETCH(std::optional<QString>, passedPassword);

    // The smallest staging folder that still ends in Uploaded: a zero-byte installer under output,
    // then the record of a complete run.
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/staging/output")));
    QFile installer(root.path() + QStringLiteral("/staging/output/setup.exe"));
    QVERIFY(installer.open(QIODevice::WriteOnly));
    installer.close();
    QVERIFY(recordCompleteRun(root.path() + QStringLiteral("/staging")));

    FakeCredentialStore credentials;
    if (stored)
        credentials.store(releaseService, user, *stored);
    FakeShareConnection connection(true);
    CollectingLog log;
    const ReleaseShare share{localShareServer(root.path() + QStringLiteral("/host")),
                             QStringLiteral("publish/server"), user};
    QCOMPARE(runUpload(root.path() + QStringLiteral("/staging"), share, connection, credentials, log),
             UploadOutcome::Uploaded);

    using Lookups = QList<QPair<QString, QString>>;
    // Comparing the whole list also catches a second lookup or one under another service name.
    const Lookups expectedLookups = lookedUp ? Lookups{{releaseService, user}} : Lookups{};
    QCOMPARE(credentials.lookups, expectedLookups);
    // A failed QCOMPARE returns from the test, so at(0) below is reached only when there is an
    // element.
    QCOMPARE(connection.connects.size(), 1);
    QCOMPARE(connection.connects.at(0).userName, user);
    QCOMPARE(connection.connects.at(0).password, passedPassword);
    // The log must never show the password. An empty one is left out because every string contains
    // the empty string, which would fail any line.
    if (stored && !stored->isEmpty()) {
        for (const QString &line : qAsConst(log.lines))
            QVERIFY2(!line.contains(*stored), qPrintable(line));
    }
}

void CredentialsTest::keychainEntryCarriesServiceAndAccount_data()
{
    QTest::addColumn<KeychainKind>("kind");
    QTest::addColumn<QString>("expectedService");
    QTest::addColumn<QString>("expectedKey");

    QTest::newRow("Secret Service: separate attributes")
        << KeychainKind::SecretService << releaseService << QStringLiteral("CORP\\builder");
    // Credential Manager knows an entry by one name, so the account follows the service after a
    // slash: "Starlingcraft release share" and CORP\builder become "Starlingcraft release
    // share/CORP\builder". The service field stays unchanged.
    QTest::newRow("Credential Manager: one target name")
        << KeychainKind::WindowsCredentialManager << releaseService
        << QStringLiteral("Starlingcraft release share/CORP\\builder");
}

void CredentialsTest::keychainEntryCarriesServiceAndAccount()
{
    QFETCH(KeychainKind, kind);
    QFETCH(QString, expectedService);
    QFETCH(QString, expectedKey);

    const KeychainEntry entry = keychainEntryFor(releaseService, QStringLiteral("CORP\\builder"), kind);
    QCOMPARE(entry.service, expectedService);
    QCOMPARE(entry.key, expectedKey);
}

void CredentialsTest::storedPasswordIsDecodedAsTheKeychainToolsWriteIt_data()
{
    QTest::addColumn<KeychainKind>("kind");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");

    const QString password = QStringLiteral("pä55密");
    // These UTF-8 bytes number eight, an even count, so it is the keychain kind and not the length
    // that selects UTF-8 here.
    QTest::newRow("Secret Service keeps UTF-8") << KeychainKind::SecretService << password.toUtf8() << password;
    // Two bytes per character, low byte first: 7000 is p, e400 is ä, 3500 twice is 55, and c65b is
    // U+5BC6, 密.
    QTest::newRow("cmdkey writes UTF-16LE")
        << KeychainKind::WindowsCredentialManager << QByteArray::fromHex("70f37462c6c27d4d7e24") << password;
    // ä takes two bytes in UTF-8, so this is five bytes in all; an odd length falls back to UTF-8.
    QTest::newRow("an odd byte count cannot be UTF-16")
        << KeychainKind::WindowsCredentialManager << QStringLiteral("pä55").toUtf8() << QStringLiteral("pä55");
    QTest::newRow("empty password") << KeychainKind::WindowsCredentialManager << QByteArray() << QString();
}

void CredentialsTest::storedPasswordIsDecodedAsTheKeychainToolsWriteIt()
{
    QFETCH(KeychainKind, kind);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);

    QCOMPARE(passwordFromStoredBytes(stored, kind), expected);
}

// storedWith picks the tool that writes the entry. The test deletes nothing afterwards, so each
// row has an account of its own and can't pick up another row's password.
void CredentialsTest::secretServiceEntryIsReadBack_data()
{
    QTest::addColumn<QString>("storedWith");
    QTest::addColumn<QString>("account");
    QTest::addColumn<std::optional<QString>>("password");

    QTest::newRow("written through QtKeychain")
        << QStringLiteral("QtKeychain") << QStringLiteral("writer")
        << std::optional<QString>(QStringLiteral("pä55 wörd"));
    QTest::newRow("stored with secret-tool")
        << QStringLiteral("secret-tool") << QStringLiteral("operator")
        << std::optional<QString>(QStringLiteral("s3cret 密码"));
    // An empty storedWith matches neither branch of the test, so nothing is written before the
    // read.
    QTest::newRow("nothing stored") << QString() << QStringLiteral("nobody") << std::optional<QString>();
}

void CredentialsTest::secretServiceEntryIsReadBack()
{
    // Only in a session of its own: a test has no business in the keyring of
    // whoever runs it.
    if (qEnvironmentVariable("PRIVATE_SECRET_SERVICE") != QLatin1String("1")) {
        const QString reason = qEnvironmentVariable(
            "PRIVATE_SECRET_SERVICE_UNAVAILABLE",
            QStringLiteral("needs a private Secret Service; run it through tests/with-secret-service.sh"));
        QSKIP(qPrintable(reason));
    }
    QFETCH(QString, storedWith);
    QFETCH(QString, account);
    QFETCH(std::optional<QString>, password);

    if (storedWith == QLatin1String("QtKeychain")) {
        QKeychain::WritePasswordJob job(releaseService);
        // The job lives on the stack; with auto-delete left on, QtKeychain would try to delete it
        // once finished.
        job.setAutoDelete(false);
        job.setKey(account);
        job.setTextData(*password);
        waitFor(job);
        QCOMPARE(job.errorString(), QString());
    } else if (storedWith == QLatin1String("secret-tool")) {
        if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            QSKIP("secret-tool is not installed (scripts/install-deps.sh installs it)");
        QProcess tool;
        // The attributes server, user and type are the ones the entry is searched by; under other
        // names the read would find nothing.
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("store"), QStringLiteral("--label=Starlingcraft release share"),
                    QStringLiteral("server"), releaseService, QStringLiteral("user"), account,
                    QStringLiteral("type"), QStringLiteral("plaintext")});
        QVERIFY(tool.waitForStarted());
        // secret-tool reads the password from standard input until it closes. No newline is sent,
        // so none ends up in the stored value.
        tool.write(password->toUtf8());
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(30000));
        // waitForFinished also succeeds when the tool exits with an error, hence the separate
        // check.
        QCOMPARE(tool.exitCode(), 0);
    }

    KeychainCredentialStore store;
    QCOMPARE(readBack(store, releaseService, account), std::optional<QString>(password));
}

void CredentialsTest::credentialManagerEntryIsReadBack_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("account");
    QTest::addColumn<std::optional<QString>>("password");

    QTest::newRow("stored with cmdkey under the documented name")
        << QStringLiteral("Starlingcraft release share/operator") << QStringLiteral("operator")
        << std::optional<QString>(QStringLiteral("s3cret 密码"));
    QTest::newRow("domain account")
        << QStringLiteral("Starlingcraft release share/CORP\\builder") << QStringLiteral("CORP\\builder")
        << std::optional<QString>(QStringLiteral("pä55"));
    // The entry is written with the account operator but a target name ending in someone. Finding
    // nothing shows that the target name decides.
    QTest::newRow("entry of another account is not taken")
        << QStringLiteral("Starlingcraft release share/someone") << QStringLiteral("operator")
        << std::optional<QString>();
}

void CredentialsTest::credentialManagerEntryIsReadBack()
{
#ifdef Q_OS_WIN
    QFETCH(QString, target);
    QFETCH(QString, account);
    QFETCH(std::optional<QString>, password);

    // Written when the row expects no password, so that an empty result comes from the name not
    // matching and not from a missing entry.
    const QString stored = QStringLiteral("s3cret 密码");
    const std::wstring targetName = target.toStdWString();
    QVERIFY(writeGenericCredential(targetName, account.toStdWString(), (password ? *password : stored).toStdWString()));
    // Set up once the write has succeeded, and runs even when QCOMPARE returns early, so no test
    // entry stays in the user's real store.
    const auto removeEntry = qScopeGuard([&] { deleteGenericCredential(targetName); });

    KeychainCredentialStore store;
    QCOMPARE(readBack(store, releaseService, account), std::optional<QString>(password));
#else
    QSKIP("the Windows Credential Manager is only on Windows; the Secret Service is tried on Linux");
#endif
}

QTEST_MAIN(CredentialsTest)
#include "tst_credentials.moc"
