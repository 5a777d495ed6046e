#pragma once

#include "tools/ToolRunner.h"

#include <QString>

class LogSink;

// The query for the source version: "git describe --tags" in the folder,
// its standard output kept, its standard error kept apart (a warning there
// must not become part of the version, but it says why there is none).
ToolInvocation sourceVersionQuery(const QString &folder, int timeLimitMs = 30000);

// The source version the query printed, trimmed; empty when git could not
// tell. A git that could not start or outlived its limit is reported as one
// line.
QString sourceVersionFrom(const ToolOutcome &outcome, LogSink &log);

// What git wrote to its standard error, trimmed: the reason it gave no
// version. Empty when it said nothing or never ran.
QString gitErrorText(const ToolOutcome &outcome);

// The query for the source tree's commit: "git rev-parse HEAD" in the
// folder, its standard output kept.
ToolInvocation sourceCommitQuery(const QString &folder, int timeLimitMs = 30000);

// The commit the query printed: forty hexadecimal digits, or an empty text
// when git could not tell (no git, no repository, no commit yet). Says
// nothing: the commit only goes into the release record.
QString sourceCommitFrom(const ToolOutcome &outcome);
