#include <windows.h>
#include <winnetwk.h>

#include "publish/ShareConnection.h"

namespace {

class WindowsShareConnection final : public ShareConnection
{
public:
    unsigned long connect(const std::wstring &remoteName, const std::wstring &userName,
                          const std::wstring *password) override
    {
        // NETRESOURCEW wants a writable name.
        std::wstring remote = remoteName;
        NETRESOURCEW resource{};
        resource.dwScope = 0;
        resource.dwType = RESOURCETYPE_DISK;
        resource.dwDisplayType = 0;
        resource.dwUsage = 0;
        resource.lpLocalName = nullptr;   // no drive letter
        resource.lpRemoteName = remote.data();
        resource.lpComment = nullptr;
        resource.lpProvider = nullptr;    // the system picks the provider
        // Flags 0: not remembered across logons, never prompting.
        return WNetAddConnection2W(&resource, password ? password->c_str() : nullptr,
                                   userName.empty() ? nullptr : userName.c_str(), 0);
    }

    void disconnect(const std::wstring &remoteName) override
    {
        WNetCancelConnection2W(remoteName.c_str(), 0, TRUE);
    }
};

} // namespace

std::unique_ptr<ShareConnection> makeShareConnection()
{
    return std::make_unique<WindowsShareConnection>();
}
