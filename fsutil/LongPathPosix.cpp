#include "fsutil/LongPath.h"

// POSIX systems have no short limit that a prefix would lift.
std::filesystem::path longPathForm(const std::filesystem::path &path)
{
    return path;
}
