#include "packaging/InstallerCompression.h"

#include "tools/LogSink.h"

#include <QRegularExpression>

#include <algorithm>

std::optional<int> usableCompressionLevel(const InstallerCompression &compression)
{
    if (!compression.level)
        return std::nullopt;
    const QString level = compression.level->trimmed();
    // The tools reject any other level outright, which would cost the run
    // its installers rather than a few percent of their size.
    static const QStringList acceptedLevels{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"),
                                            QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("9")};
    if (!acceptedLevels.contains(level))
        return std::nullopt;
    return level.toInt();
}

QStringList compressionArguments(const InstallerCompression &compression, LogSink &log)
{
    if (!compression.level)
        return {};
    if (const std::optional<int> level = usableCompressionLevel(compression))
        return {QStringLiteral("--ac"), QString::number(*level)};
    // simplified() keeps an escaped line break in the file from splitting the line.
    log.appendLine(QStringLiteral("settings.ini中的%1值“%2”无效，应为0、1、3、5、7或9；安装工具使用其默认压缩级别")
                       .arg(compression.settingKey, compression.level->simplified()));
    return {};
}

int archivePartCount(const InstallerThreads &threads, LogSink &log)
{
    const int cores = std::clamp(threads.processorCores, 1, mostArchiveParts);
    const QString count = threads.count.value_or(QString()).trimmed();
    // "threads=" as the example file has it: the machine decides.
    if (count.isEmpty())
        return cores;
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]{1,3}$"));
    if (wholeNumber.match(count).hasMatch()) {
        const int parts = count.toInt();
        if (parts >= 1 && parts <= mostArchiveParts)
            return parts;
    }
    log.appendLine(QStringLiteral("settings.ini中的%1值“%2”无效，应为1到64之间的整数；按本机的处理器核数%3同时压缩")
                       .arg(threads.settingKey, threads.count->simplified(), QString::number(cores)));
    return cores;
}

int archiveLevel(const InstallerCompression &compression)
{
    return usableCompressionLevel(compression).value_or(5);
}
