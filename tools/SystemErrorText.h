#pragma once

// Kept free of Qt: the Windows implementation asks the system for its own
// words and is also compiled on its own by a MinGW cross-compiler.

#include <string>

// The system's own description of an error code (errno on POSIX, a Windows
// system error code on Windows), in UTF-8 and in the system's language,
// without a line end. Never empty: an unknown code is given as its number.
std::string systemErrorText(unsigned long code);
