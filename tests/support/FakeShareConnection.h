#pragma once

#include <cerrno>

#include "publish/ShareConnection.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QList>
#include <QString>

#include <optional>

// A share connection that answers as told and remembers every call. When
// given a timeline (usually the upload's own log) it writes "connect <remote>"
// and "disconnect <remote>" there, so a test sees the calls in order with the
// lines of the upload. When given a share folder it "mounts" it on an
// accepted connect by moving it to the share root and takes it away again on
// disconnect, the way a share that needs a connection comes and goes.
class FakeShareConnection : public ShareConnection
{
public:
    struct ConnectCall
    {
        QString remoteName;
        QString userName;
        std::optional<QString> password;
    };

    explicit FakeShareConnection(bool accept, LogSink *timeline = nullptr)
        : m_accept(accept), m_timeline(timeline)
    {
    }

    // Where the calls are written from now on, when they are written at all.
    void redirectTimeline(LogSink &timeline)
    {
        if (m_timeline)
            m_timeline = &timeline;
    }

    // What a refused connect answers, and what a disconnect answers (0: it
    // closed) from now on.
    void refuseWith(unsigned long code) { m_refusal = code; }
    void failDisconnectWith(unsigned long code) { m_disconnectAnswer = code; }

    void mountOnConnect(const QString &shareFolder, const QString &shareRoot)
    {
        m_shareFolder = shareFolder;
        m_shareRoot = shareRoot;
    }

    unsigned long connect(const std::wstring &remoteName, const std::wstring &userName,
                          const std::wstring *password) override
    {
        const QString remote = QString::fromStdWString(remoteName);
        connects.append({remote, QString::fromStdWString(userName),
                         password ? std::optional<QString>(QString::fromStdWString(*password)) : std::nullopt});
        if (m_timeline)
            m_timeline->appendLine(QStringLiteral("connect ") + remote);
        if (!m_accept)
            return m_refusal;
        if (!m_shareFolder.isEmpty())
            QDir().rename(m_shareFolder, m_shareRoot);
        return 0;
    }

    unsigned long disconnect(const std::wstring &remoteName) override
    {
        const QString remote = QString::fromStdWString(remoteName);
        disconnects.append(remote);
        if (m_timeline)
            m_timeline->appendLine(QStringLiteral("disconnect ") + remote);
        if (!m_shareFolder.isEmpty())
            QDir().rename(m_shareRoot, m_shareFolder);
        return m_disconnectAnswer;
    }

    // What a refused connection answers: a wrong password, in the codes
    // of the platform.
    static unsigned long refusalCode()
    {
#ifdef Q_OS_WIN
        return 1326;  // ERROR_LOGON_FAILURE
#else
        return EACCES;
#endif
    }

    QList<ConnectCall> connects;
    QStringList disconnects;

private:
    const bool m_accept;
    LogSink *m_timeline;
    unsigned long m_refusal = refusalCode();
    unsigned long m_disconnectAnswer = 0;
    QString m_shareFolder;
    QString m_shareRoot;
};
