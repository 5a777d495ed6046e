#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary folder that is the process's working directory for the
// object's lifetime. The window reads settings.ini from the working
// directory, so every window of a test starts in a folder of its own.
class WorkingFolder
{
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path(const QString &relative = QString()) const;

    // Relative paths; one ending in "/" is made a folder, any other an empty file.
    bool create(const QStringList &entries) const;

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

// Makes entries under root the way WorkingFolder::create does.
bool createEntries(const QString &root, const QStringList &entries);
