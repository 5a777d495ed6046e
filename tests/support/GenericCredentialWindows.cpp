/*
 * Stores and deletes generic credentials of the current user through the Windows credential API,
 * keyed by target name.
 */
#include <windows.h>
#include <wincred.h>

#include "support/GenericCredential.h"

bool writeGenericCredential(const std::wstring &target, const std::wstring &user, const std::wstring &password)
{
    // The structure takes pointers to non-const characters, so writable copies must live until
    // CredWriteW returns.
    std::wstring targetName = target;
    std::wstring userName = user;
    std::wstring secret = password;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = targetName.data();
    credential.UserName = userName.data();
    // Counted in bytes without the terminating null: three characters give 6.
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    credential.Persist = CRED_PERSIST_SESSION;
    return CredWriteW(&credential, 0) != FALSE;
}

void deleteGenericCredential(const std::wstring &target)
{
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
}
