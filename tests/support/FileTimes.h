#pragma once

class QString;

// Moves the last-modification time of a file or folder by the given number
// of seconds (negative: into the past). Folders made one after the other
// within a test often share one time stamp, so tests that need one of them
// to be newer say so instead of sleeping.
void shiftLastModified(const QString &path, int seconds);
