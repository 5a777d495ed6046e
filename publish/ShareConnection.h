#pragma once

// Kept free of Qt: the Windows implementation is also compiled on its own by
// a MinGW cross-compiler.

#include <memory>
#include <string>

// A network connection to a folder of a file share.
class ShareConnection
{
public:
    virtual ~ShareConnection() = default;

    // Connects to remoteName. An empty userName passes no account (the
    // operator's own is used); a null password passes none (the system's
    // stored credentials for the server are used). Returns 0 when connected,
    // the system's error code otherwise.
    virtual unsigned long connect(const std::wstring &remoteName, const std::wstring &userName,
                                  const std::wstring *password) = 0;

    // Closes the connection, also while files on it are still open.
    virtual void disconnect(const std::wstring &remoteName) = 0;
};

// The connection of the platform the tool was built for.
std::unique_ptr<ShareConnection> makeShareConnection();
