#pragma once

#include "publish/CredentialStore.h"
#include "publish/ShareConnection.h"

#include <optional>

// The share in the benchmark's uploads is a local folder that is always
// within reach: a connection is never asked for, and one that is would fail
// the upload.
class NoShareConnection : public ShareConnection
{
public:
    unsigned long connect(const std::wstring &, const std::wstring &, const std::wstring *) override
    {
        return 53;  // Windows' ERROR_BAD_NETPATH
    }
    unsigned long disconnect(const std::wstring &) override { return 0; }
};

class NoCredentials : public CredentialStore
{
public:
    void readPassword(const QString &, const QString &, const QObject *, Answer answer) override
    {
        answer(std::nullopt);
    }
};
