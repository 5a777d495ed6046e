#pragma once

#include <QString>

// Removing and replacing files the tool wrote itself: the copies it makes,
// its temporary upload copies, what it publishes. A read-only mark copied
// from a checkout or left by an earlier copy must not keep the tool from
// its own files, so these take it off where the system insists.

// Removes the file, read-only or not. True when it is gone.
bool removeOwnFile(const QString &path);

// Renames from onto to in one step, replacing a file of the tool's at to,
// read-only or not. The mark is only looked at when the plain rename is
// refused, so a share is asked nothing more on the usual path.
bool renameOverOwnFile(const QString &from, const QString &to);

// Takes the read-only mark off a file the tool has just written, so that
// the mark of its source does not follow it to where it must be replaced
// or removed later.
void dropReadOnlyMark(const QString &path);
