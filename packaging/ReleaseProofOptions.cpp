/*
 * Turns the operator's setting into a yes or no: a value that is unset or not recognised counts as
 * yes, and the log quotes the latter untrimmed, as written.
 */
#include "packaging/ReleaseProofOptions.h"

#include "tools/LogSink.h"

bool releaseProofWanted(const ReleaseProofOptions &options, LogSink &log)
{
    if (!options.verify)
        return true;
    const QString value = options.verify->trimmed().toLower();
    if (value == QLatin1String("false") || value == QLatin1String("0"))
        return false;
    if (value != QLatin1String("true") && value != QLatin1String("1")) {
        log.appendLine(QStringLiteral("settings.ini中的%1值“%2”无效，应为true或false；仍然校验安装包")
                           .arg(options.settingKey, *options.verify));
    }
    return true;
}
