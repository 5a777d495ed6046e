#pragma once

#include <QFile>
#include <QString>

// Marks a file immutable for as long as the object lives, so that the file
// system refuses to remove it even for root (which ignores permission bits).
// Works on Linux file systems with the immutable attribute (ext4, xfs, btrfs,
// tmpfs) and needs the right to set it. On Windows a file is made read-only
// and held open, as a file in use is: neither removed nor rewritten; folders
// cannot be locked there. Check isSet() and skip otherwise.
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &path);
    ~ImmutableFile();

    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;

    bool isSet() const { return m_set; }

private:
    QString m_path;
    QFile m_inUse;
    bool m_set = false;
};
