// Links the Windows share connection into a program of its own, so that the
// MinGW cross-compiler checks it without Qt.
#include "publish/ShareConnection.h"
#include "publish/ShareName.h"

int main(int argc, char **)
{
    const auto connection = makeShareConnection();
    // Only reached when asked to: the check is that this compiles and links.
    if (argc > 1) {
        const std::wstring share = shareRootName(L"//localhost/download/repository");
        const unsigned long code = connection->connect(share, std::wstring(), nullptr);
        if (code == 0)
            connection->disconnect(share);
        return connection->failureText(code).empty() ? 1 : 0;
    }
    return 0;
}
