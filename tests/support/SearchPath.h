#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Replaces the program search path (one folder or a list) for the object's
// lifetime.
class SearchPath
{
public:
    explicit SearchPath(const QString &folder)
        : m_previous(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(QDir::toNativeSeparators(folder)));
    }
    ~SearchPath() { qputenv("PATH", m_previous); }
    SearchPath(const SearchPath &) = delete;
    SearchPath &operator=(const SearchPath &) = delete;

private:
    QByteArray m_previous;
};
