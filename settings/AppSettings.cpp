#include "settings/AppSettings.h"

#include <QFileInfo>
#include <QSettings>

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

QString textValue(const QSettings &settings, const QString &key, const QString &fallback = QString())
{
    return settings.value(key, fallback).toString();
}

std::optional<QString> optionalTextValue(const QSettings &settings, const QString &key)
{
    if (!settings.contains(key))
        return std::nullopt;
    // A value with a comma reads back as a list; the operator wrote one text.
    return settings.value(key).toStringList().join(QLatin1Char(','));
}

} // namespace

QString settingsFilePath()
{
    return QStringLiteral("settings.ini");
}

std::optional<ToolLocations> loadToolLocations(const QString &iniPath)
{
    if (!QFileInfo::exists(iniPath))
        return std::nullopt;
    const QSettings settings(iniPath, QSettings::IniFormat);
    return ToolLocations{textValue(settings, qtBinKey), textValue(settings, qtifwBinKey),
                         textValue(settings, stagingFolderKey, stagingFolderDefault)};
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

void saveToolLocations(const QString &iniPath, const ToolLocations &locations)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.setValue(qtBinKey, locations.qtBinFolder);
    settings.setValue(qtifwBinKey, locations.qtifwBinFolder);
    settings.setValue(stagingFolderKey, locations.stagingFolder);
    settings.sync();
}

SiteSettings loadSiteSettings(const QString &iniPath)
{
    const QSettings settings(iniPath, QSettings::IniFormat);
    return SiteSettings{textValue(settings, mirrorHostKey, mirrorHostDefault),
                        textValue(settings, pluginServerSettingKey),
                        textValue(settings, releaseServerSettingKey),
                        textValue(settings, releaseUserKey),
                        optionalTextValue(settings, installerCompressionSettingKey)};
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
