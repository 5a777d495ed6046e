#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class LogSink;

// The compression level a site asks of repogen and binarycreator: lower
// levels build the installers several times faster for slightly larger
// files.
struct InstallerCompression
{
    QString settingKey;            // where the operator sets it, named when the value is unusable
    std::optional<QString> level;  // the value as written; none when it is not set
};

// The level the tools are given: one both accept (0, 1, 3, 5, 7 or 9), or
// none, which leaves them their own default.
std::optional<int> usableCompressionLevel(const InstallerCompression &compression);

// "--ac <level>" for a level both tools accept (0, 1, 3, 5, 7 or 9), nothing
// otherwise, so that the tools keep their own default. A value that is set
// but not one of those gets one line naming the key.
QStringList compressionArguments(const InstallerCompression &compression, LogSink &log);

// How many parts of the product's payload are compressed at once, each by
// an archivegen of its own, before repogen or binarycreator take the
// archives as they are: compressing is the stage's cost, and each tool
// compresses on one core.
struct InstallerThreads
{
    QString settingKey;            // where the operator sets it, named when the value is unusable
    std::optional<QString> count;  // the value as written; none when it is not set
    int processorCores = 1;        // the machine's, the count when none is set
};

// The most parts a payload is split into, whatever the machine: the
// archives' overhead grows with their number, and beyond this a part is
// too small to keep a core busy for long.
constexpr int mostArchiveParts = 64;

// The count set (1 to 64), or else the processor cores (at most 64): also
// for a key without a value. A value that is not a whole number in that
// range gets one line naming the key. 1 leaves the compressing to the
// installer tools.
int archivePartCount(const InstallerThreads &threads, LogSink &log);

// The level archivegen compresses at: the one the installer tools are
// given, or else their default, 5, so that the archives come out as the
// tools would have made them.
int archiveLevel(const InstallerCompression &compression);
