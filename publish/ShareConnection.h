#pragma once

// Kept free of Qt: the Windows implementation is also compiled on its own by
// a MinGW cross-compiler.

#include "tools/SystemErrorText.h"

#include <memory>
#include <string>

// What Windows answers when a connection to a server is asked for with an
// account other than the one a connection the operator already has to that
// server uses (ERROR_SESSION_CREDENTIAL_CONFLICT). No other platform gives
// this number for a connection.
constexpr unsigned long shareCredentialConflict = 1219;

// A network connection to a file share.
class ShareConnection
{
public:
    virtual ~ShareConnection() = default;

    // Connects to the share shareName ("\\server\share"). An empty userName
    // passes no account (the operator's own is used); a null password passes
    // none (the system's stored credentials for the server are used).
    // Returns 0 when connected, the system's error code otherwise.
    virtual unsigned long connect(const std::wstring &shareName, const std::wstring &userName,
                                  const std::wstring *password) = 0;

    // Closes the connection, also while files on it are still open. Returns
    // 0 when it is closed, the system's error code otherwise.
    virtual unsigned long disconnect(const std::wstring &shareName) = 0;

    // The words for a code that the last connect or disconnect returned.
    // A network provider may answer with a code that only says "ask me"
    // (Windows' 1208), and only the connection can ask it.
    virtual std::string failureText(unsigned long code) const { return systemErrorText(code); }
};

// The connection of the platform the tool was built for.
std::unique_ptr<ShareConnection> makeShareConnection();
