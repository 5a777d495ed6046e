#pragma once

// Kept free of Qt: the Windows implementation talks to the console itself.

#include <string>

// Writes one line of UTF-8 text and a line break to standard output (or
// standard error) at once. A Windows console is given the text as UTF-16,
// so that Chinese shows whatever its code page; anything else (a pipe, a
// file, a terminal elsewhere) receives the UTF-8 bytes.
void writeConsoleLine(const std::string &utf8, bool toStandardError = false);
