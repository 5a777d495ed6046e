#pragma once

#include <string>

#ifdef _WIN32
// The short 8.3 form of an existing path as the system gives it; empty where
// the volume keeps no short names.
std::wstring shortPathNameOf(const std::wstring &path);
#endif
