/*
 * Moves the process into a temporary folder and back again, and fills folders with empty files for
 * tests.
 */
#include "support/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkingFolder::WorkingFolder()
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_folder.path());
}

// The body runs before m_folder is destroyed, so the process has left the folder by the time it is
// deleted; Windows does not remove a current folder.
WorkingFolder::~WorkingFolder()
{
    QDir::setCurrent(m_previous);
}

QString WorkingFolder::path(const QString &relative) const
{
    return relative.isEmpty() ? m_folder.path() : m_folder.filePath(relative);
}

bool WorkingFolder::create(const QStringList &entries) const
{
    return createEntries(m_folder.path(), entries);
}

// Stops at the first entry that fails, leaving earlier ones in place. A file already there is
// emptied.
bool createEntries(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString full = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(full))
                return false;
            continue;
        }
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}
