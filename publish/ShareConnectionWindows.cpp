#include <windows.h>
#include <winnetwk.h>

#include "publish/ShareConnection.h"

#include <cwchar>
#include <string>

namespace {

std::string utf8Of(const std::wstring &text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                            nullptr);
    return utf8;
}

// 1208 only says that the network provider has the error. Its own words
// must be fetched at once, on the same thread, before any other network
// call replaces them.
std::string providerError()
{
    DWORD code = 0;
    std::wstring description(1024, L'\0');
    std::wstring provider(256, L'\0');
    if (WNetGetLastErrorW(&code, description.data(), static_cast<DWORD>(description.size()), provider.data(),
                          static_cast<DWORD>(provider.size()))
        != NO_ERROR)
        return std::string();
    description.resize(std::wcslen(description.c_str()));
    provider.resize(std::wcslen(provider.c_str()));
    while (!description.empty()
           && (description.back() == L'\r' || description.back() == L'\n' || description.back() == L' '))
        description.pop_back();
    // The provider's own code means nothing outside it; it is shown only
    // when the provider gave no words.
    if (description.empty())
        description = L"error " + std::to_wstring(code);
    const std::string text = utf8Of(description);
    return provider.empty() ? text : utf8Of(provider) + ": " + text;
}

class WindowsShareConnection final : public ShareConnection
{
public:
    unsigned long connect(const std::wstring &shareName, const std::wstring &userName,
                          const std::wstring *password) override
    {
        // NETRESOURCEW wants a writable name.
        std::wstring remote = shareName;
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
        return remember(WNetAddConnection2W(&resource, password ? password->c_str() : nullptr,
                                            userName.empty() ? nullptr : userName.c_str(), 0));
    }

    unsigned long disconnect(const std::wstring &shareName) override
    {
        return remember(WNetCancelConnection2W(shareName.c_str(), 0, TRUE));
    }

    std::string failureText(unsigned long code) const override
    {
        if (code == ERROR_EXTENDED_ERROR && !m_providerError.empty())
            return m_providerError;
        return systemErrorText(code);
    }

private:
    unsigned long remember(DWORD code)
    {
        m_providerError = code == ERROR_EXTENDED_ERROR ? providerError() : std::string();
        return code;
    }

    std::string m_providerError;
};

} // namespace

std::unique_ptr<ShareConnection> makeShareConnection()
{
    return std::make_unique<WindowsShareConnection>();
}
