#include "fsutil/RealLocation.h"

#include <system_error>

// realpath(3): links are followed and ".." is taken after the link it
// follows, as the kernel does when it opens the path.
std::optional<std::filesystem::path> realLocationOf(const std::filesystem::path &existingPath)
{
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(existingPath, error);
    if (error)
        return std::nullopt;
    return real;
}
