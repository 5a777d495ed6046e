/*
 * Reads the last-write time and writes it back moved by the seconds; a failed read skips the
 * write.
 */
#include "support/FileTimeShift.h"

#include <chrono>
#include <filesystem>
#include <system_error>

bool shiftLastWriteTime(const std::string &path, long long seconds)
{
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (!error)
        std::filesystem::last_write_time(path, modified + std::chrono::seconds(seconds), error);
    return !error;
}
