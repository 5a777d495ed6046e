#pragma once

#include <QUrl>

// The download folder of installer framework 4.8.1 on a mirror of the Qt archive.
QUrl installerFrameworkDownloadUrl(const QString &mirrorHost);
