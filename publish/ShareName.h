#pragma once

// Kept free of Qt: the Windows share connection takes it, and it is also
// compiled on its own by a MinGW cross-compiler.

#include <string>

// The name a network provider knows a share by, "\\server\share", made of
// any path on it: "//server/share/folder" and "\\server\share\folder" both
// give "\\server\share". Windows' connection calls take the provider's own
// form and no more; a subfolder or forward slashes may be refused (67 or
// 1203), and a cancel under another name than the connect's finds nothing.
// Empty when the path does not name a share.
std::wstring shareRootName(const std::wstring &pathOnShare);
