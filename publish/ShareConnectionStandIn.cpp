#include "publish/ShareConnection.h"

namespace {

// Network connections with an account are a Windows facility; elsewhere a
// share is reachable only when it is already mounted, so connecting fails.
class UnsupportedShareConnection final : public ShareConnection
{
public:
    unsigned long connect(const std::wstring &, const std::wstring &, const std::wstring *) override
    {
        constexpr unsigned long notSupported = 50;  // the value of Windows' ERROR_NOT_SUPPORTED
        return notSupported;
    }

    void disconnect(const std::wstring &) override {}
};

} // namespace

std::unique_ptr<ShareConnection> makeShareConnection()
{
    return std::make_unique<UnsupportedShareConnection>();
}
