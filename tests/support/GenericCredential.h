#pragma once

#include <string>

#ifdef _WIN32
// A generic credential in the Windows Credential Manager, written the way
// cmdkey /generic and the Control Panel write one: the target name, the
// user, the password as UTF-16LE bytes, kept for the logon session.
bool writeGenericCredential(const std::wstring &target, const std::wstring &user, const std::wstring &password);
void deleteGenericCredential(const std::wstring &target);
#endif
