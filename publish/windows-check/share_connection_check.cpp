// Links the Windows share connection into a program of its own, so that the
// MinGW cross-compiler checks it without Qt.
#include "publish/ShareConnection.h"

int main(int argc, char **)
{
    const auto connection = makeShareConnection();
    // Only reached when asked to: the check is that this compiles and links.
    if (argc > 1) {
        const std::wstring remote = L"//localhost/download/repository";
        if (connection->connect(remote, std::wstring(), nullptr) == 0)
            connection->disconnect(remote);
    }
    return 0;
}
