#include <windows.h>

#include "tools/NetworkErrorNames.h"
#include "tools/SystemErrorText.h"

#include <cwchar>

namespace {

// The network management codes (2100 to 2999) are not in the system's own
// message table: their texts live in netmsg.dll.
bool isNetworkManagementCode(unsigned long code)
{
    return code >= 2100 && code <= 2999;
}

// The message comes in the language of the operator's Windows; it is turned
// into UTF-8 here so that the caller never meets the code page.
std::string formattedMessage(unsigned long code, HMODULE module)
{
    const DWORD source = module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
    wchar_t *message = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        module, code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    if (length == 0 || !message)
        return std::string();
    std::wstring text(message, length);
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string networkManagementMessage(unsigned long code)
{
    // Loaded as data only: nothing of it runs.
    const HMODULE messages = LoadLibraryExW(L"netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!messages)
        return std::string();
    std::string text = formattedMessage(code, messages);
    FreeLibrary(messages);
    return text;
}

} // namespace

std::string systemErrorText(unsigned long code)
{
    const std::string number = "error " + std::to_string(code);
    if (!isNetworkManagementCode(code)) {
        const std::string text = formattedMessage(code, nullptr);
        return text.empty() ? number : text;
    }
    // The name says what went wrong even where the message is missing or is
    // in a language the person helping the operator does not read.
    const std::string name = networkErrorName(code);
    const std::string text = networkManagementMessage(code);
    if (name.empty())
        return text.empty() ? number : text;
    return text.empty() ? name + " (" + number + ")" : text + " (" + name + ")";
}
