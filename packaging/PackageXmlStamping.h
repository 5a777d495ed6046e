#pragma once

#include <QStringList>

class LogSink;
class QDate;
class QString;

// Writes the version string and the release date into the first Version and
// ReleaseDate elements directly under the root of a package.xml, and writes
// the document back indented by 2 spaces in the encoding its declaration
// names. Reports the outcome as one line; false when the run must end.
bool stampPackageXml(const QString &path, const QString &versionString, const QDate &releaseDate,
                     LogSink &log);

// Reads a package.xml as the stamping will, so that a template that cannot
// be stamped is found before the staging folder is emptied: the stamping's
// own line and a line with the reason, or nothing when it reads.
QStringList packageXmlProblem(const QString &path);
