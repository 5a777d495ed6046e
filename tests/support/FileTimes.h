#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QString>

// Moves the last-modification time of a file or folder by the given number
// of seconds (negative: into the past). Folders made one after the other
// within a test often share one time stamp, so tests that need one of them
// to be newer say so instead of sleeping.
void shiftLastModified(const QString &path, int seconds);

// What every file below a folder holds and when it was last written, by
// relative path: two equal snapshots mean no file was written in between.
using FileStates = QMap<QString, QPair<QByteArray, QDateTime>>;
FileStates fileStatesBelow(const QString &root);

// Dates every file below the folder an hour back, so that one written again
// afterwards shows in its time.
void ageFilesBelow(const QString &root);
