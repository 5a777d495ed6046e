#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a component's released archives hold: its version, the key of its
// data folder's content, and the names of the archives in its data folder
// that carry it (in the repository each is "<version><name>"). It travels
// with the archives on the release share, in a file beside them that no
// Updates.xml names, so that a later run can tell whether the share
// already holds exactly what it would compress.
struct ComponentKey
{
    QString version;
    QByteArray key;
    QStringList archives;
};

// The file's name in a component's folder of the repository.
QString componentKeyFileName();

// None when the file is missing, unreadable or not one of ours.
std::optional<ComponentKey> readComponentKey(const QString &path);

// Written aside and renamed over the old one, so that a reader never finds
// half a file. False when it could not be written.
bool writeComponentKey(const QString &path, const ComponentKey &key);
