#pragma once

#include <QString>

class LogSink;

// The source version: what "git describe --tags" prints in the folder, trimmed.
// Empty when git cannot tell; a failed or overlong wait is reported as one line.
QString querySourceVersion(const QString &folder, LogSink &log, int timeLimitMs = 30000);
