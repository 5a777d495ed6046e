/*
 * Drives the git command line for tests that need real history. Each operation ends in git(),
 * which starts one process in the repository folder, waits for it and turns a failure into a test
 * failure. The constructor initialises the repository, so commits and tags can follow at once; a
 * tag needs a commit to point at.
 */
#include "support/GitRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

bool GitRepository::available()
{
    // Another sample's stand-in git may lead the search path; only git
    // itself says who it is.
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        return false;
    QProcess version;
    version.start(git, {QStringLiteral("--version")});
    // A git that fails to start or hangs for 30 seconds counts as absent, as does one with another
    // greeting.
    return version.waitForFinished(30000) && version.exitCode() == 0
           && version.readAllStandardOutput().startsWith("git version");
}

GitRepository::GitRepository(const QString &folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    git({QStringLiteral("init"), QStringLiteral("-q")});
}

void GitRepository::commitFile(const QString &relativePath, const QByteArray &content, const QString &message)
{
    const QString path = m_folder + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    // Closing flushes the buffered content to disk; git add would otherwise stage an incomplete
    // file.
    file.close();
    git({QStringLiteral("add"), QStringLiteral("-A")});
    // Git exits with an error when nothing has changed, so committing identical content twice
    // fails the test.
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
}

void GitRepository::tag(const QString &name)
{
    git({QStringLiteral("tag"), name});
}

QString GitRepository::git(const QStringList &arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Release Test"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("release-test@example.invalid"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Release Test"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("release-test@example.invalid"));
    // With the system configuration off and HOME moved into the repository, the machine's usual
    // git settings stay out of the result.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), m_folder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("git"), arguments);
    // False from waitForFinished also covers a git that never started; the message then has no
    // error output to show.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        // qFail records the failure without leaving the caller, so later git calls in the same
        // function still run.
        QTest::qFail(qPrintable(QStringLiteral("git %1 failed: %2")
                                    .arg(arguments.join(QLatin1Char(' ')),
                                         QString::fromUtf8(process.readAllStandardError()))),
                     __FILE__, __LINE__);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
