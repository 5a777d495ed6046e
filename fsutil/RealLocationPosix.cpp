#include "fsutil/RealLocation.h"

#include <sys/stat.h>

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

// A relative path starts at the working directory; every other text means
// what it says.
std::optional<std::filesystem::path> systemFullPathOf(const std::filesystem::path &typedPath)
{
    if (typedPath.empty())
        return std::nullopt;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(typedPath, error);
    if (error)
        return std::nullopt;
    return full;
}

std::optional<FileIdentity> fileIdentityOf(const std::filesystem::path &existingPath)
{
    struct stat status;
    if (::stat(existingPath.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}
