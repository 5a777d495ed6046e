#include "settings/AppSettings.h"

#include "settings/IniFile.h"
#include "settings/IniValues.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString qtBinKey = QStringLiteral("env/qt");
const QString qtifwBinKey = QStringLiteral("env/qtifw");
const QString stagingFolderKey = QStringLiteral("folder/package");
const QString stagingFolderDefault = QStringLiteral("D:/package");

const QString mirrorHostKey = QStringLiteral("download/mirror");
const QString mirrorHostDefault = QStringLiteral("mirrors.tuna.tsinghua.edu.cn");
const QString pluginServerSettingKey = QStringLiteral("plugins/server");
const QString releaseServerSettingKey = QStringLiteral("publish/server");
const QString releaseUserKey = QStringLiteral("publish/user");
const QString installerCompressionSettingKey = QStringLiteral("installer/compression");
const QString installerThreadsSettingKey = QStringLiteral("installer/threads");
const QString installerVerifySettingKey = QStringLiteral("installer/verify");
const QString archiveReaderSettingKey = QStringLiteral("installer/bsdtar");

// The three folders are read as Windows paths are written; the values of
// the site keep the meaning QSettings gave them.
QString folderValue(const IniFile &file, const QString &key, const QString &fallback = QString())
{
    const std::optional<QString> raw = file.rawValue(key);
    return raw ? folderFromIniValue(*raw) : fallback;
}

std::optional<QString> optionalTextValue(const IniFile &file, const QString &key)
{
    const std::optional<QString> raw = file.rawValue(key);
    if (!raw)
        return std::nullopt;
    return textFromIniValue(*raw);
}

QString textValue(const IniFile &file, const QString &key, const QString &fallback = QString())
{
    return optionalTextValue(file, key).value_or(fallback);
}

QString refusalLine(const QString &iniPath)
{
    return QStringLiteral("设置文件既不是UTF-8编码，也不能按本机的系统代码页读取，未使用：%1")
        .arg(QDir::toNativeSeparators(QFileInfo(iniPath).absoluteFilePath()));
}

} // namespace

QString settingsFilePath()
{
    return QStringLiteral("settings.ini");
}

std::optional<QString> settingsFileRefusal(const QString &iniPath)
{
    if (IniFile::read(iniPath).reading() != IniFile::Reading::Refused)
        return std::nullopt;
    return refusalLine(iniPath);
}

std::optional<ToolLocations> loadToolLocations(const QString &iniPath)
{
    const IniFile file = IniFile::read(iniPath);
    if (file.reading() != IniFile::Reading::Read)
        return std::nullopt;
    return ToolLocations{folderValue(file, qtBinKey), folderValue(file, qtifwBinKey),
                         folderValue(file, stagingFolderKey, stagingFolderDefault)};
}

ToolLocations toolLocationsWithoutSettings()
{
    return {QStringLiteral("C:\\Qt\\5.15.2\\msvc2019_64\\bin"), QStringLiteral("C:\\Qt\\QtIFW-4.8.1\\bin"),
            QStringLiteral("D:\\package")};
}

ToolLocations effectiveToolLocations(const QString &iniPath)
{
    return loadToolLocations(iniPath).value_or(toolLocationsWithoutSettings());
}

bool saveToolLocations(const QString &iniPath, const ToolLocations &locations, LogSink &log)
{
    IniFile file = IniFile::read(iniPath);
    // Written over, a file the tool could not read would lose whatever the
    // operator wrote in it.
    if (file.reading() == IniFile::Reading::Refused) {
        log.appendLine(refusalLine(iniPath));
        return false;
    }
    file.setRawValue(qtBinKey, iniValueFromFolder(locations.qtBinFolder));
    file.setRawValue(qtifwBinKey, iniValueFromFolder(locations.qtifwBinFolder));
    file.setRawValue(stagingFolderKey, iniValueFromFolder(locations.stagingFolder));
    // UTF-8 whatever the file came in: it is read the same on every
    // machine, whatever its code page, and it is what the tool reads first.
    file.write(iniPath);
    return true;
}

SiteSettings loadSiteSettings(const QString &iniPath)
{
    const IniFile file = IniFile::read(iniPath);
    return SiteSettings{textValue(file, mirrorHostKey, mirrorHostDefault),
                        textValue(file, pluginServerSettingKey),
                        textValue(file, releaseServerSettingKey),
                        textValue(file, releaseUserKey),
                        optionalTextValue(file, installerCompressionSettingKey),
                        optionalTextValue(file, installerThreadsSettingKey),
                        optionalTextValue(file, installerVerifySettingKey),
                        folderValue(file, archiveReaderSettingKey)};
}

QString releaseServerKey()
{
    return releaseServerSettingKey;
}

QString pluginServerKey()
{
    return pluginServerSettingKey;
}

QString installerCompressionKey()
{
    return installerCompressionSettingKey;
}

QString installerThreadsKey()
{
    return installerThreadsSettingKey;
}

QString installerVerifyKey()
{
    return installerVerifySettingKey;
}

QString archiveReaderKey()
{
    return archiveReaderSettingKey;
}
