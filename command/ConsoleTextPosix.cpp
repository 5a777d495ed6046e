#include "command/ConsoleText.h"

#include <cstdio>

void writeConsoleLine(const std::string &utf8, bool toStandardError)
{
    std::FILE *const stream = toStandardError ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fputc('\n', stream);
    // A pipeline reads the lines as they happen, not when a buffer is full.
    std::fflush(stream);
}
