#include "fsutil/FileAttributes.h"

// Removal and rename(2) ask the folder, not the file: the file's own mode
// stays as the tool found or made it.
bool clearReadOnlyMark(const std::filesystem::path &path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}
