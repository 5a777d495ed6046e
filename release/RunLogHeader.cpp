/*
 * Builds the opening lines of a run's or an upload's log as a list of strings and writes nothing
 * itself. runLogHeaderOfThisProcess takes a snapshot of the process, and packagingLines or
 * uploadLines then put the lines common to both first, the values of that job next and the site's
 * settings last. Later changes to the working folder or the settings file do not reach a header
 * already taken.
 */
#include "release/RunLogHeader.h"

#include "release/ReleaseJobs.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString yesOrNo(bool value)
{
    return value ? QStringLiteral("是") : QStringLiteral("否");
}

QString setOrNot(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("（未设置）") : value;
}

QString setOrNot(const std::optional<QString> &value)
{
    // A key that is absent and one that is present but empty read the same in the log.
    return value ? setOrNot(*value) : setOrNot(QString());
}

// An argument as a shell would need it, so that the line can be run again.
QString quoted(const QString &argument)
{
    // An empty argument is quoted too, as "", or it would vanish when the words are joined.
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('"')))
        return argument;
    // replace() changes the string in place, hence the copy; say "hi" becomes "say \"hi\"".
    return QLatin1Char('"') + QString(argument).replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
}

QStringList siteLines(const SiteSettings &site)
{
    // Key and value go into one arg() call, so a %1 or %2 inside a value is not filled in.
    return {
        QStringLiteral("设置 %1 = %2").arg(pluginServerKey(), setOrNot(site.pluginServer)),
        QStringLiteral("设置 %1 = %2").arg(releaseServerKey(), setOrNot(site.releaseServer)),
        QStringLiteral("设置 %1 = %2").arg(releaseAccountKey(), setOrNot(site.releaseUser)),
        QStringLiteral("设置 %1 = %2").arg(installerCompressionKey(), setOrNot(site.installerCompression)),
        QStringLiteral("设置 %1 = %2").arg(installerThreadsKey(), setOrNot(site.installerThreads)),
    };
}

} // namespace

QStringList RunLogHeader::commonLines() const
{
    // The version macro must expand to a string literal, as QStringLiteral accepts nothing else.
    QStringList lines{QStringLiteral("Starlingcraft发布助手 %1").arg(QStringLiteral(RELEASE_ASSISTANT_VERSION))};
    if (startedFrom == StartedFrom::Window) {
        lines << QStringLiteral("启动方式：窗口");
    } else {
        QStringList words;
        for (const QString &argument : commandLine)
            words << quoted(argument);
        lines << QStringLiteral("命令行：%1").arg(words.join(QLatin1Char(' ')));
    }
    lines << QStringLiteral("工作文件夹：%1").arg(workingFolder);
    lines << (settingsFileExists ? QStringLiteral("设置文件：%1").arg(settingsFile)
                                 : QStringLiteral("设置文件：%1（不存在，使用默认值）").arg(settingsFile));
    return lines;
}

QStringList RunLogHeader::packagingLines(const PackagingRequest &request, const SiteSettings &site) const
{
    const PackagingInputs &inputs = request.inputs;
    return commonLines() + QStringList{
        QStringLiteral("Qt bin目录：%1").arg(setOrNot(inputs.qtBinFolder)),
        QStringLiteral("QtIFW bin目录：%1").arg(setOrNot(inputs.qtifwBinFolder)),
        QStringLiteral("打包文件夹：%1").arg(setOrNot(inputs.stagingFolder)),
        QStringLiteral("Starlingcraft.exe：%1").arg(setOrNot(inputs.productExecutable)),
        QStringLiteral("KORPA.pro：%1").arg(setOrNot(inputs.projectFile)),
        QStringLiteral("在线包：%1，离线包：%2").arg(yesOrNo(request.online), yesOrNo(request.offline)),
    } + siteLines(site);
}

QStringList RunLogHeader::uploadLines(const QString &stagingFolder, const SiteSettings &site) const
{
    return commonLines() + QStringList{QStringLiteral("打包文件夹：%1").arg(setOrNot(stagingFolder))}
           + siteLines(site);
}

RunLogHeader runLogHeaderOfThisProcess(StartedFrom startedFrom)
{
    RunLogHeader header;
    header.startedFrom = startedFrom;
    // Needs the application object to exist already.
    header.commandLine = QCoreApplication::arguments();
    header.workingFolder = QDir::currentPath();
    const QFileInfo settings(settingsFilePath());
    header.settingsFile = settings.absoluteFilePath();
    // False for a folder of that name as well, which the log then reports as a missing file.
    header.settingsFileExists = settings.isFile();
    return header;
}
