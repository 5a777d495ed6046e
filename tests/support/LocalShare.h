#pragma once

#include <QString>

// The server part of a share path that names a local folder: "//" + the
// result + "/rest" is localFolder + "/rest". On Linux a run of slashes counts
// as one, so the folder itself serves; on Windows the drive's administrative
// share of this machine does ("//localhost/C$/..."), which the wine prefix of
// the Windows tests provides as well.
QString localShareServer(const QString &localFolder);
