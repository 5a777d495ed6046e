#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Replaces the program search path for the object's lifetime.
class SearchPath
{
public:
    explicit SearchPath(const QString &folder)
        : m_previous(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~SearchPath() { qputenv("PATH", m_previous); }
    SearchPath(const SearchPath &) = delete;
    SearchPath &operator=(const SearchPath &) = delete;

private:
    QByteArray m_previous;
};
