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
