#pragma once

// Kept free of Qt: the Windows error text takes it, and it is also compiled
// on its own by a MinGW cross-compiler.

#include <string>

// The name Windows' network management headers give a code from 2100 to
// 2999 ("NERR_UseNotFound" for 2250). The system has no text of its own
// for these, so without the name the operator would read a bare number.
// Empty for any other code and for a number the headers leave unused.
std::string networkErrorName(unsigned long code);
