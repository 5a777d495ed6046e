#pragma once

#include <QString>

#include <optional>

class LogSink;

// Whether a run reads its repository's archives back before it calls the
// release complete, and with what.
struct ReleaseProofOptions
{
    QString settingKey;             // where the operator turns it off, named when the value is unusable
    std::optional<QString> verify;  // the value as written; none when it is not set
    QString reader;                 // the archive reader as configured; empty: the system's
    QString readerKey;              // where the operator names another reader
};

// On unless the value says false ("false" or "0", in any case). Any other
// value than those and "true" or "1" leaves it on with a line naming the key:
// a typo must not quietly publish a release nobody read back.
bool releaseProofWanted(const ReleaseProofOptions &options, LogSink &log);
