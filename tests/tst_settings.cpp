#include "settings/AppSettings.h"
#include "app/MainWindow.h"
#include "tools/LogConsole.h"
#include "support/FormDefaultTools.h"
#include "support/WorkingFolder.h"
#include "support/WindowWork.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <optional>

namespace {

const QString qtMissingLine = QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录");
const QString qtifwMissingLine = QStringLiteral("QtIFW binarycreator.exe 不存在，请设置QtIFW bin目录");

void writeSettings(const WorkingFolder &folder, const QVariantMap &values)
{
    QSettings settings(folder.path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

QByteArray settingsBytes(const WorkingFolder &folder)
{
    QFile file(folder.path(QStringLiteral("settings.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QLineEdit *field(const MainWindow &window, const char *name)
{
    return window.findChild<QLineEdit *>(QLatin1String(name));
}

QStringList consoleLines(const MainWindow &window)
{
    const QString text =
        LogConsole::attachedTo(window.findChild<QTextBrowser *>(QStringLiteral("textBrowser")))->text();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl &url) { opened.append(url); }
};

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void startupTakesStoredValues_data();
    void startupTakesStoredValues();
    void startupToolCheck_data();
    void startupToolCheck();
    void failedToolCheckLeavesFocusInTheLastClearedField_data();
    void failedToolCheckLeavesFocusInTheLastClearedField();
    void saveKeepsTypedValuesAndLeavesSiteValuesAlone_data();
    void saveKeepsTypedValuesAndLeavesSiteValuesAlone();
    void packagingRunSavesOnlyAfterAPassingCheck_data();
    void packagingRunSavesOnlyAfterAPassingCheck();
    void openingAndClosingTheWindowWritesNoSettings_data();
    void openingAndClosingTheWindowWritesNoSettings();
    void downloadButtonOpensTheMirrorFolder_data();
    void downloadButtonOpensTheMirrorFolder();
};

void SettingsTest::startupTakesStoredValues_data()
{
    QTest::addColumn<QString>("settingsFile"); // "none", "empty", "keys" or "folder"
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("qtifw");
    QTest::addColumn<QString>("staging");

    // The test puts the tools where the form's folders point, so the check
    // leaves the fields alone.
    QTest::newRow("no file: the form's texts stay")
        << "none" << QVariantMap() << QStringList()
        << "C:\\Qt\\5.15.2\\msvc2019_64\\bin" << "C:\\Qt\\QtIFW-4.8.1\\bin" << "D:\\package";
    // Empty tool fields name the working directory.
    QTest::newRow("empty file: defaults")
        << "empty" << QVariantMap() << QStringList{"windeployqt.exe", "binarycreator.exe"}
        << "" << "" << "D:/package";
    QTest::newRow("settings.ini is a folder: defaults")
        << "folder" << QVariantMap() << QStringList{"windeployqt.exe", "binarycreator.exe"}
        << "" << "" << "D:/package";
    QTest::newRow("all keys")
        << "keys"
        << QVariantMap{{"env/qt", "Qt 5.15/bin"}, {"env/qtifw", "工具/ifw/bin"}, {"folder/package", "E:/发布/暂存 区"}}
        << QStringList{"Qt 5.15/bin/windeployqt.exe", "工具/ifw/bin/binarycreator.exe"}
        << "Qt 5.15/bin" << "工具/ifw/bin" << "E:/发布/暂存 区";
    QTest::newRow("missing staging key: its default")
        << "keys" << QVariantMap{{"env/qt", "qt"}, {"env/qtifw", "ifw"}}
        << QStringList{"qt/windeployqt.exe", "ifw/binarycreator.exe"} << "qt" << "ifw" << "D:/package";
}

void SettingsTest::startupTakesStoredValues()
{
    QFETCH(QString, settingsFile);
    QFETCH(QVariantMap, stored);
    QFETCH(QStringList, entries);
    QFETCH(QString, qt);
    QFETCH(QString, qtifw);
    QFETCH(QString, staging);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.create(entries));
    std::optional<FormDefaultTools> formTools;
    if (settingsFile == QLatin1String("none")) {
        formTools.emplace(folder.path());
        if (!formTools->ready())
            QSKIP("no Qt in C:\\Qt, where the form's default tool folders point, and the test writes none there");
    }
    if (settingsFile == QLatin1String("empty"))
        QVERIFY(folder.create({"settings.ini"}));
    else if (settingsFile == QLatin1String("folder"))
        QVERIFY(folder.create({"settings.ini/"}));
    else if (settingsFile == QLatin1String("keys"))
        writeSettings(folder, stored);

    const MainWindow window;

    QCOMPARE(field(window, "leqt")->text(), qt);
    QCOMPARE(field(window, "leqtifw")->text(), qtifw);
    QCOMPARE(field(window, "le1")->text(), staging);
    QCOMPARE(consoleLines(window), QStringList());
}

void SettingsTest::startupToolCheck_data()
{
    QTest::addColumn<QString>("qtFolder");
    QTest::addColumn<QString>("qtifwFolder");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("qtAfter");
    QTest::addColumn<QString>("qtifwAfter");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("both missing, reported in order")
        << "qt/bin" << "ifw/bin" << QStringList() << "" << "" << QStringList{qtMissingLine, qtifwMissingLine};
    QTest::newRow("only the installer framework missing")
        << "qt/bin" << "ifw/bin" << QStringList{"qt/bin/windeployqt.exe"} << "qt/bin" << ""
        << QStringList{qtifwMissingLine};
    QTest::newRow("only Qt missing, repogen alone does not count")
        << "qt/bin" << "ifw/bin" << QStringList{"qt/bin/repogen", "ifw/bin/binarycreator.exe"} << "" << "ifw/bin"
        << QStringList{qtMissingLine};
    QTest::newRow("backslashes")
        << "tools\\qt\\bin" << "tools\\ifw\\bin"
        << QStringList{"tools/qt/bin/windeployqt.exe", "tools/ifw/bin/binarycreator.exe"}
        << "tools\\qt\\bin" << "tools\\ifw\\bin" << QStringList();
    QTest::newRow("trailing separators")
        << "tools\\qt\\bin\\" << "tools/ifw/bin/"
        << QStringList{"tools/qt/bin/windeployqt.exe", "tools/ifw/bin/binarycreator.exe"}
        << "tools\\qt\\bin\\" << "tools/ifw/bin/" << QStringList();
    QTest::newRow("entries that are folders pass")
        << "qt" << "ifw" << QStringList{"qt/windeployqt.exe/", "ifw/binarycreator.exe/"} << "qt" << "ifw"
        << QStringList();
}

void SettingsTest::startupToolCheck()
{
    QFETCH(QString, qtFolder);
    QFETCH(QString, qtifwFolder);
    QFETCH(QStringList, entries);
    QFETCH(QString, qtAfter);
    QFETCH(QString, qtifwAfter);
    QFETCH(QStringList, lines);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.create(entries));
    writeSettings(folder, {{"env/qt", qtFolder}, {"env/qtifw", qtifwFolder}});

    MainWindow window;

    QCOMPARE(field(window, "leqt")->text(), qtAfter);
    QCOMPARE(field(window, "leqtifw")->text(), qtifwAfter);
    QCOMPARE(consoleLines(window), lines);
    QCOMPARE(window.checkToolPaths(), lines.isEmpty());
}

void SettingsTest::failedToolCheckLeavesFocusInTheLastClearedField_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("focused");

    QTest::newRow("both missing") << QStringList() << "leqtifw";
    QTest::newRow("Qt missing") << QStringList{"ifw/binarycreator.exe"} << "leqt";
    QTest::newRow("installer framework missing") << QStringList{"qt/windeployqt.exe"} << "leqtifw";
}

void SettingsTest::failedToolCheckLeavesFocusInTheLastClearedField()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, focused);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.create(entries));
    writeSettings(folder, {{"env/qt", "qt"}, {"env/qtifw", "ifw"}});

    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void SettingsTest::saveKeepsTypedValuesAndLeavesSiteValuesAlone_data()
{
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("qtifw");
    QTest::addColumn<QString>("staging");

    QTest::newRow("non-ASCII folders") << "C:/Qt/5.15.2/编译器/bin" << "C:/工具/QtIFW-4.8.1/bin" << "D:/打包/暂存";
    QTest::newRow("as typed, untrimmed") << " C:\\Qt\\bin\\ " << "" << "\\\\server\\share\\package";
    QTest::newRow("characters the format escapes")
        << "C:/a;b=c,d" << "C:/\"quoted\" #hash" << "D:/%percent%";
}

void SettingsTest::saveKeepsTypedValuesAndLeavesSiteValuesAlone()
{
    QFETCH(QString, qt);
    QFETCH(QString, qtifw);
    QFETCH(QString, staging);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString iniPath = folder.filePath("settings.ini");
    {
        QSettings site(iniPath, QSettings::IniFormat);
        site.setValue("download/mirror", "mirror.example.org");
        site.setValue("plugins/server", "192.0.2.10");
        site.setValue("publish/server", "192.0.2.20");
        site.setValue("publish/user", "发布员");
        site.setValue("env/qt", "old value");
    }

    saveToolLocations(iniPath, {qt, qtifw, staging});

    const auto loaded = loadToolLocations(iniPath);
    QVERIFY(loaded);
    QCOMPARE(loaded->qtBinFolder, qt);
    QCOMPARE(loaded->qtifwBinFolder, qtifw);
    QCOMPARE(loaded->stagingFolder, staging);

    const SiteSettings site = loadSiteSettings(iniPath);
    QCOMPARE(site.mirrorHost, QStringLiteral("mirror.example.org"));
    QCOMPARE(site.pluginServer, QStringLiteral("192.0.2.10"));
    QCOMPARE(site.releaseServer, QStringLiteral("192.0.2.20"));
    QCOMPARE(site.releaseUser, QStringLiteral("发布员"));

    QFile file(iniPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Written without a codec, as older copies of the tool read the file.
    for (const char byte : bytes)
        QVERIFY2(static_cast<unsigned char>(byte) < 0x80, bytes.constData());
    QVERIFY(!bytes.toLower().contains("password"));
    QVERIFY(!bytes.toLower().contains("passwd"));
}

void SettingsTest::packagingRunSavesOnlyAfterAPassingCheck_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("tools present: saved before the next check stops the run")
        << QStringList{"tools/qt/windeployqt.exe", "ifw/binarycreator.exe"} << true << "请先选择Starlingcraft.exe";
    QTest::newRow("a tool missing: nothing written")
        << QStringList{"ifw/binarycreator.exe"} << false << qtMissingLine;
}

void SettingsTest::packagingRunSavesOnlyAfterAPassingCheck()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, saved);
    QFETCH(QString, lastLine);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.create(entries));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *const qt = field(window, "leqt");
    QLineEdit *const qtifw = field(window, "leqtifw");
    qt->clear();
    QTest::keyClicks(qt, QStringLiteral("tools\\qt\\"));
    qtifw->clear();
    QTest::keyClicks(qtifw, QStringLiteral("ifw"));

    clickAndWait(window.findChild<QPushButton *>(QStringLiteral("pb_package")));

    QCOMPARE(consoleLines(window).last(), lastLine);
    QCOMPARE(QFileInfo::exists(folder.path("settings.ini")), saved);
    if (!saved)
        return;
    const auto stored = loadToolLocations(folder.path("settings.ini"));
    QVERIFY(stored);
    QCOMPARE(stored->qtBinFolder, QStringLiteral("tools\\qt\\"));
    QCOMPARE(stored->qtifwBinFolder, QStringLiteral("ifw"));
    QCOMPARE(stored->stagingFolder, QStringLiteral("D:\\package"));
}

void SettingsTest::openingAndClosingTheWindowWritesNoSettings_data()
{
    QTest::addColumn<bool>("fileBefore");

    QTest::newRow("no settings file") << false;
    QTest::newRow("settings file") << true;
}

void SettingsTest::openingAndClosingTheWindowWritesNoSettings()
{
    QFETCH(bool, fileBefore);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    if (fileBefore)
        writeSettings(folder, {{"env/qt", "missing"}, {"folder/package", "E:/staging"}, {"publish/user", "ops"}});
    const QByteArray before = settingsBytes(folder);
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.close());
    }
    QCOMPARE(QFileInfo::exists(folder.path("settings.ini")), fileBefore);
    QCOMPARE(settingsBytes(folder), before);
}

void SettingsTest::downloadButtonOpensTheMirrorFolder_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("url");

    QTest::newRow("default mirror")
        << QVariantMap() << "https://mirrors.tuna.tsinghua.edu.cn/qt/archive/qt-installer-framework/4.8.1/";
    QTest::newRow("configured mirror") << QVariantMap{{"download/mirror", "mirrors.example.org"}}
                                       << "https://mirrors.example.org/qt/archive/qt-installer-framework/4.8.1/";
}

void SettingsTest::downloadButtonOpensTheMirrorFolder()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, url);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    if (!stored.isEmpty())
        writeSettings(folder, stored);
    UrlCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
    const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });

    MainWindow window;
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);

    QCOMPARE(consoleLines(window).last(), QStringLiteral("下载 QtInstallerFramework-windows-x64-4.8.1.exe"));
    QCOMPARE(browser.opened.size(), 1);
    QCOMPARE(browser.opened.first().toString(), url);
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
