#include "publish/ShareConnection.h"

#include <cerrno>

namespace {

// Network connections with an account are a Windows facility; elsewhere a
// share is reachable only when it is already mounted, so connecting fails
// (with an errno value, as the system's codes are on this platform).
class UnsupportedShareConnection final : public ShareConnection
{
public:
    unsigned long connect(const std::wstring &, const std::wstring &, const std::wstring *) override
    {
        return EOPNOTSUPP;
    }

    unsigned long disconnect(const std::wstring &) override { return 0; }
};

} // namespace

std::unique_ptr<ShareConnection> makeShareConnection()
{
    return std::make_unique<UnsupportedShareConnection>();
}
