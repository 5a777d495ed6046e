/*
 * Takes the text from strerror, or the number when there is none.
 */
#include "tools/SystemErrorText.h"

#include <cstring>

std::string systemErrorText(unsigned long code)
{
    const char *const text = std::strerror(static_cast<int>(code));
    if (!text || !*text)
        return "error " + std::to_string(code);
    return text;
}
