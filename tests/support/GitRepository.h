#pragma once

#include <QString>
#include <QStringList>

// A real git repository in a folder of the test's own, driven through the
// git command line with a fixed identity.
class GitRepository
{
public:
    // Whether git is installed: Windows test machines may have none.
    static bool available();

    // Runs "git init" in folder (created when missing).
    explicit GitRepository(const QString &folder);

    // Writes a file (relative path) and commits everything with the message.
    void commitFile(const QString &relativePath, const QByteArray &content, const QString &message);

    // A lightweight tag on the current commit.
    void tag(const QString &name);

    // Runs git with the arguments in the repository; fails the test on error.
    QString git(const QStringList &arguments) const;

    QString folder() const { return m_folder; }

private:
    QString m_folder;
};
