#include "settings/AppSettings.h"

#include "settings/IniFile.h"
#include "settings/IniValues.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <QStandardPaths>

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
const QString archiveCacheSettingKey = QStringLiteral("cache/archives");
const QString archiveCacheSizeKey = QStringLiteral("cache/archives-gb");
// Enough for the archives of a few releases of a runtime of several
// gigabytes; the oldest leave first.
constexpr qint64 archiveCacheGigabytesDefault = 20;
constexpr qint64 gigabyte = 1024LL * 1024 * 1024;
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

// Under the operator's own cache location: never inside anything a run
// empties, shared by every staging folder and every run on this desk.
QString archiveCacheDefault()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/starlingcraft-release/archives"));
}

// Nothing set, or no whole number: the default; 0: no archives are kept.
qint64 archiveCacheBytes(const IniFile &file)
{
    bool number = false;
    const qint64 gigabytes = textValue(file, archiveCacheSizeKey).trimmed().toLongLong(&number);
    return (number && gigabytes >= 0 ? gigabytes : archiveCacheGigabytesDefault) * gigabyte;
}

// "archives=" as the example file has it: the default place.
QString archiveCacheFolder(const IniFile &file)
{
    if (archiveCacheBytes(file) == 0)
        return QString();
    const QString folder = folderValue(file, archiveCacheSettingKey);
    return folder.trimmed().isEmpty() ? archiveCacheDefault() : folder;
}

QString refusalLine(const QString &iniPath)
{
    return QStringLiteral("设置文件既不是UTF-8编码，也不能按本机的系统代码页读取，未使用：%1")
        .arg(QDir::toNativeSeparators(QFileInfo(iniPath).absoluteFilePath()));
}

// Every key the tool reads; anything else in the file is a slip of the pen
// the operator is told about.
QStringList knownKeys()
{
    return {qtBinKey,
            qtifwBinKey,
            stagingFolderKey,
            mirrorHostKey,
            pluginServerSettingKey,
            releaseServerSettingKey,
            releaseUserKey,
            installerCompressionSettingKey,
            installerThreadsSettingKey,
            installerVerifySettingKey,
            archiveReaderSettingKey,
            archiveCacheSettingKey,
            archiveCacheSizeKey};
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
    // A file that is there but cannot be read counts as one without keys.
    if (file.reading() != IniFile::Reading::Read && file.reading() != IniFile::Reading::Unreadable)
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

namespace {

bool saveFolders(const QString &iniPath, const QVector<QPair<QString, QString>> &keysAndFolders, LogSink &log)
{
    IniFile file = IniFile::read(iniPath);
    // Written over, a file the tool could not read would lose whatever the
    // operator wrote in it.
    if (file.reading() == IniFile::Reading::Refused) {
        log.appendLine(refusalLine(iniPath));
        return false;
    }
    // Said at the start already; a folder of that name cannot be written.
    if (file.reading() == IniFile::Reading::Unreadable)
        return true;
    for (const auto &[key, folder] : keysAndFolders)
        file.setRawValue(key, iniValueFromFolder(folder));
    // UTF-8 whatever the file came in: it is read the same on every
    // machine, whatever its code page, and it is what the tool reads first.
    file.write(iniPath);
    return true;
}

} // namespace

bool saveToolLocations(const QString &iniPath, const ToolLocations &locations, LogSink &log)
{
    return saveFolders(iniPath,
                       {{qtBinKey, locations.qtBinFolder},
                        {qtifwBinKey, locations.qtifwBinFolder},
                        {stagingFolderKey, locations.stagingFolder}},
                       log);
}

bool saveToolFolders(const QString &iniPath, const QString &qtBinFolder, const QString &qtifwBinFolder, LogSink &log)
{
    return saveFolders(iniPath, {{qtBinKey, qtBinFolder}, {qtifwBinKey, qtifwBinFolder}}, log);
}

bool saveStagingFolder(const QString &iniPath, const QString &stagingFolder, LogSink &log)
{
    return saveFolders(iniPath, {{stagingFolderKey, stagingFolder}}, log);
}

QStringList settingsFileLines(const QString &iniPath)
{
    const QString shownPath = QDir::toNativeSeparators(QFileInfo(iniPath).absoluteFilePath());
    const IniFile file = IniFile::read(iniPath);
    switch (file.reading()) {
    case IniFile::Reading::Missing:
        return {QStringLiteral("找不到设置文件%1，使用默认设置").arg(shownPath)};
    case IniFile::Reading::Unreadable:
        return {QStringLiteral("无法读取设置文件%1，使用默认设置").arg(shownPath)};
    case IniFile::Reading::Refused:
        return {};
    case IniFile::Reading::Read:
        break;
    }

    const QStringList known = knownKeys();
    QStringList knownGroups;
    for (const QString &key : known)
        knownGroups.append(key.section(QLatin1Char('/'), 0, 0));
    QStringList lines;
    QStringList unknownGroups;
    for (const QString &group : file.groups()) {
        if (!knownGroups.contains(group, Qt::CaseInsensitive)) {
            unknownGroups.append(group);
            lines.append(QStringLiteral("设置文件中的未知分组，已忽略：[%1]").arg(group));
        }
    }
    for (const QString &key : file.keys()) {
        const bool inUnknownGroup = key.contains(QLatin1Char('/'))
            && unknownGroups.contains(key.section(QLatin1Char('/'), 0, 0), Qt::CaseInsensitive);
        if (!inUnknownGroup && !known.contains(key, Qt::CaseInsensitive))
            lines.append(QStringLiteral("设置文件中的未知设置项，已忽略：%1").arg(key));
    }
    return lines;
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
                        archiveCacheFolder(file),
                        archiveCacheBytes(file),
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

QString releaseAccountKey()
{
    return releaseUserKey;
}

QString archiveCacheKey()
{
    return archiveCacheSettingKey;
}

QString installerVerifyKey()
{
    return installerVerifySettingKey;
}

QString archiveReaderKey()
{
    return archiveReaderSettingKey;
}
