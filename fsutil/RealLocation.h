#pragma once

// Kept free of Qt: the Windows implementation asks the system itself and is
// also compiled on its own by a MinGW cross-compiler.

#include <cstdint>
#include <filesystem>
#include <optional>

// Where an existing file or folder really is: an absolute path with every
// symbolic link, junction, mount point and ".." resolved the way the
// operating system resolves them when the path is opened. Nothing when the
// path does not exist or cannot be opened.
std::optional<std::filesystem::path> realLocationOf(const std::filesystem::path &existingPath);

// The absolute path the operating system itself makes of a typed one when a
// program opens it: on Windows also a drive-relative "C:x" (against that
// drive's current folder), a path without its drive, and names ending in
// dots or blanks, which the system trims. Nothing for a form whose meaning
// the tool does not judge: a device path ("\\.\", "\\?\") or a reserved
// device name. Links are not resolved.
std::optional<std::filesystem::path> systemFullPathOf(const std::filesystem::path &typedPath);

// What a file or folder is to its file system, whatever it is called: two
// names with the same identity are one folder (a bind mount, a junction, a
// mounted folder, a short 8.3 name).
struct FileIdentity
{
    std::uint64_t volume = 0;    // the device, or the volume's serial number
    std::uint64_t file = 0;      // the inode, or the low half of the file's id on the volume
    std::uint64_t fileHigh = 0;  // the high half of a 128-bit file id (ReFS); 0 elsewhere

    bool operator==(const FileIdentity &other) const
    {
        return volume == other.volume && file == other.file && fileHigh == other.fileHigh;
    }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// The identity of what the path leads to, links followed. Nothing when the
// path does not exist or cannot be opened, and nothing when the file system
// has no lasting ids to give (it answers 0, or FAT makes them up from where
// the entry lies): such a folder must be judged by its resolved path, never
// taken for another one that got the same number.
std::optional<FileIdentity> fileIdentityOf(const std::filesystem::path &existingPath);
