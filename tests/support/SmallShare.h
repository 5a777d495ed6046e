#pragma once

#include <QString>

// A file system of a few pages mounted on a folder for the object's
// lifetime (a tmpfs), standing for a share that fills up. Mounting needs
// root and a system that allows it; where it fails, failure() says why and
// the test skips.
class SmallShare
{
public:
    SmallShare(const QString &folder, qint64 bytes);
    ~SmallShare();
    SmallShare(const SmallShare &) = delete;
    SmallShare &operator=(const SmallShare &) = delete;

    bool mounted() const { return m_mounted; }
    QString failure() const { return m_failure; }

    // Writes a filler file so that exactly this many bytes stay free
    // (a multiple of the page size). False when it could not.
    bool leaveFree(qint64 bytes) const;

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_failure;
};
