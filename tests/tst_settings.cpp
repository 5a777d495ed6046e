/*
 * Checks how settings.ini is read, checked and saved, mostly by building a MainWindow over a
 * temporary working folder and comparing its fields, its console lines and the bytes of the file.
 * Some tests call the load and save functions directly with a path instead. The window is given no
 * path and does its reading and its tool check while it is constructed, so the folder, the tool
 * entries and the settings must be in place before that. Rows hold placeholders for paths known
 * only at run time, which the tests expand before comparing. The locale codec and the https
 * handler are shared by the whole process, so scope objects put them back.
 */
#include "settings/AppSettings.h"
#include "app/MainWindow.h"
#include "tools/LogConsole.h"
#include "support/CollectingLog.h"
#include "support/FileTree.h"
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
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextCodec>
#include <QUrl>

#include <optional>

namespace {

// The console is compared with these texts word for word, so a change of wording in the tool check
// has to be repeated here.
const QString qtMissingLine = QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录");
const QString qtifwMissingLine = QStringLiteral("QtIFW binarycreator.exe 不存在，请设置QtIFW bin目录");

// Shared by checkedPathLine, which builds the row's text, and expandedLines, which recognises it
// again; the two must agree on prefix and placeholder.
const QString checkedPathPrefix = QStringLiteral("检查的路径：");

// "检查的路径：" and the path, relative to the working folder, that the check
// looked at; expanded by expandedLines once the working folder exists.
QString checkedPathLine(const QString &relativePath)
{
    return checkedPathPrefix + QStringLiteral("{wd}/") + relativePath;
}

// A relative name is resolved against the current folder, so "settings.ini" and the full path from
// the working folder give the same line as long as that folder is the current one.
QString refusalLine(const QString &iniPath)
{
    return QStringLiteral("设置文件既不是UTF-8编码，也不能按本机的系统代码页读取，未使用：%1")
        .arg(QDir::toNativeSeparators(QFileInfo(iniPath).absoluteFilePath()));
}

// Lines of a row with the working folder put in: the check names the
// paths it looked at in the system's own form.
QStringList expandedLines(const QStringList &lines)
{
    QStringList expanded;
    for (const QString &line : lines) {
        if (line.startsWith(checkedPathPrefix + QStringLiteral("{wd}/"))) {
            // 5 is the length of "{wd}/". What remains is the path below the working folder.
            QString relative = line.mid(checkedPathPrefix.size() + 5);
            // Outside Windows cleanPath takes a backslash for an ordinary character and would
            // leave a ".." between backslashes unresolved.
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // With /tmp/w as the current folder, "{wd}/qt/bin/windeployqt.exe" becomes
            // /tmp/w/qt/bin/windeployqt.exe, with backslashes on Windows.
            expanded.append(checkedPathPrefix
                            + QDir::toNativeSeparators(QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + relative)));
        } else if (line == QLatin1String("{refusal}")) {
            // Stands for the whole line, not for a part of it, so a row gives "{refusal}" as an
            // entry of its own.
            expanded.append(refusalLine(QStringLiteral("settings.ini")));
        } else {
            // Lines without a placeholder pass through unchanged, so a row can mix both kinds and
            // keep their order.
            expanded.append(line);
        }
    }
    return expanded;
}

// A settings.ini as an operator's editor saves it. "utf-8", "utf-8 bom",
// or the name of a code page ("GBK"); empty bytes when this Qt lacks it.
QByteArray encodedSettings(const QString &text, const QString &encoding)
{
    if (encoding == QLatin1String("utf-8"))
        return text.toUtf8();
    if (encoding == QLatin1String("utf-8 bom"))
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // Notepad's "Unicode" and "Unicode big endian": the mark, once.
    if (encoding.startsWith(QLatin1String("utf-16"))) {
        // Any other name that starts with "utf-16" is written as big endian.
        const bool little = encoding == QLatin1String("utf-16le bom");
        // Without this flag Qt's UTF-16 codecs write a byte-order mark of their own, and the file
        // would begin with two.
        QTextCodec::ConverterState withoutMark(QTextCodec::IgnoreHeader);
        // The little endian file begins FF FE and goes on with 5B 00 for '['; the big endian one
        // begins FE FF 00 5B.
        return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF")
            + QTextCodec::codecForName(little ? "UTF-16LE" : "UTF-16BE")
                  ->fromUnicode(text.constData(), text.size(), &withoutMark);
    }
    // The callers take empty bytes for a missing codec and skip the row. An empty text would look
    // the same, so a test of an empty file has to write it another way.
    QTextCodec *const codec = QTextCodec::codecForName(encoding.toLatin1());
    return codec ? codec->fromUnicode(text) : QByteArray();
}

// Opened without text mode, so line ends reach the disk as given, which the CRLF rows depend on.
// Writing no bytes succeeds and leaves an empty file.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// For the life of the object the system's code page is taken to be the
// named one (nothing changes for an empty name), as on a Windows of that
// language.
class LocalCodePage
{
public:
    // An unknown name leaves the locale's codec as it was and m_changed false. The caller learns
    // of it through available().
    explicit LocalCodePage(const QByteArray &name)
    {
        if (name.isEmpty())
            return;
        m_codec = QTextCodec::codecForName(name);
        if (m_codec) {
            QTextCodec::setCodecForLocale(m_codec);
            m_changed = true;
        }
    }
    ~LocalCodePage()
    {
        // A null codec makes Qt go back to the one of the system's locale. It does not bring back
        // a codec set earlier by hand, so two of these objects must not be nested.
        if (m_changed)
            QTextCodec::setCodecForLocale(nullptr);
    }
    // A copy would reset the codec when it dies, while the first object still counts on it.
    LocalCodePage(const LocalCodePage &) = delete;
    LocalCodePage &operator=(const LocalCodePage &) = delete;

    // Also false for an empty name, where nothing was asked for, so callers look at the name
    // first.
    bool available() const { return m_codec != nullptr; }

private:
    // Belongs to Qt, which keeps its codecs itself; it is not deleted here.
    QTextCodec *m_codec = nullptr;
    bool m_changed = false;
};

// Values go through QSettings and so are escaped in its form. Tests that need exact text in the
// file use writeBytes. Keys already in the file and not named in the map stay.
void writeSettings(const WorkingFolder &folder, const QVariantMap &values)
{
    // The file is written when this object is destroyed, so it is complete on disk once the
    // function returns.
    QSettings settings(folder.path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// A missing file reads as empty bytes. A caller that must tell it from an empty file has to check
// for existence as well.
QByteArray settingsBytes(const WorkingFolder &folder)
{
    QFile file(folder.path(QStringLiteral("settings.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks the field up by its object name in the form and gives null if there is none. Callers use
// the result unchecked, so a renamed field must be renamed in the tests too.
QLineEdit *field(const MainWindow &window, const char *name)
{
    return window.findChild<QLineEdit *>(QLatin1String(name));
}

QStringList consoleLines(const MainWindow &window)
{
    const QString text =
        LogConsole::attachedTo(window.findChild<QTextBrowser *>(QStringLiteral("textBrowser")))->text();
    // Splitting an empty text gives a list with one empty string, which would not equal the empty
    // list of rows that expect no output.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // In order of arrival, so a test can check both the number of addresses and their text.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as a string, so it has to stay a slot that
    // takes one QUrl.
    void openUrl(const QUrl &url) { opened.append(url); }
};

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a test once per row of its _data slot; refusedSettingsFileIsNeverWritten is the
    // one test here without rows. The names and types in QFETCH must match those given to
    // addColumn, or the test fails at run time.
    void startupTakesStoredValues_data();
    void startupTakesStoredValues();
    void startupToolCheck_data();
    void startupToolCheck();
    void handWrittenSettingsAsTheWindowReadsThem_data();
    void handWrittenSettingsAsTheWindowReadsThem();
    void siteValuesKeepTheMeaningQSettingsGaveThem_data();
    void siteValuesKeepTheMeaningQSettingsGaveThem();
    void archiveCacheLivesInTheUsersCacheUnlessSet_data();
    void archiveCacheLivesInTheUsersCacheUnlessSet();
    void windowSaveKeepsCommentsAndOtherKeys_data();
    void windowSaveKeepsCommentsAndOtherKeys();
    void refusedSettingsFileIsNeverWritten();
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

// In the last row [plugin] holds two keys but is reported with one line. Folder differs from a
// known group only in case, so there the line names the key Packages and not the group.
void SettingsTest::startupTakesStoredValues_data()
{
    // Picks what stands at the path of settings.ini: nothing, an empty file, a file written from
    // stored, or a folder of that name.
    QTest::addColumn<QString>("settingsFile"); // "none", "empty", "keys" or "folder"
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("qtifw");
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QStringList>("lines");  // {ini}: the full path of settings.ini

    // The test puts the tools where the form's folders point, so the check
    // leaves the fields alone. The operator is told once where the values
    // come from when it is not the file.
    QTest::newRow("no file: the form's texts stay")
        << "none" << QVariantMap() << QStringList()
        << "C:\\Qt\\5.15.2\\msvc2019_64\\bin" << "C:\\Qt\\QtIFW-4.8.1\\bin" << "D:\\package"
        << QStringList{QStringLiteral("找不到设置文件{ini}，使用默认设置")};
    // Empty tool fields name the working directory.
    QTest::newRow("empty file: defaults")
        << "empty" << QVariantMap() << QStringList{"windeployqt.exe", "binarycreator.exe"}
        << "" << "" << "D:/package" << QStringList();
    // Something stands at the path but cannot be read as a file. The values are those of an empty
    // file and not the form's texts, and the line differs from the one for a missing file.
    QTest::newRow("settings.ini is a folder: defaults")
        << "folder" << QVariantMap() << QStringList{"windeployqt.exe", "binarycreator.exe"}
        << "" << "" << "D:/package" << QStringList{QStringLiteral("无法读取设置文件{ini}，使用默认设置")};
    // The tool folders are relative and are found below the working folder. A blank and non-ASCII
    // characters must survive both the reading and the check.
    QTest::newRow("all keys")
        << "keys"
        << QVariantMap{{"env/qt", "Qt 5.15/bin"}, {"env/qtifw", "工具/ifw/bin"}, {"folder/package", "E:/发布/暂存 区"}}
        << QStringList{"Qt 5.15/bin/windeployqt.exe", "工具/ifw/bin/binarycreator.exe"}
        << "Qt 5.15/bin" << "工具/ifw/bin" << "E:/发布/暂存 区" << QStringList();
    // The default for a missing key has a forward slash, D:/package, while the form's own text is
    // D:\package. The two rows before and this one tell the sources apart by that.
    QTest::newRow("missing staging key: its default")
        << "keys" << QVariantMap{{"env/qt", "qt"}, {"env/qtifw", "ifw"}}
        << QStringList{"qt/windeployqt.exe", "ifw/binarycreator.exe"} << "qt" << "ifw" << "D:/package"
        << QStringList();
    // Each named once, a whole unknown group by its name alone.
    QTest::newRow("a misspelt group and misspelt keys")
        << "keys"
        << QVariantMap{{"env/qt", "qt"}, {"env/qtifw", "ifw"}, {"plugin/server", "plugins.lan"},
                       {"plugin/user", "x"}, {"publish/sever", "release.lan"}, {"Folder/Packages", "E:/x"}}
        << QStringList{"qt/windeployqt.exe", "ifw/binarycreator.exe"} << "qt" << "ifw" << "D:/package"
        << QStringList{QStringLiteral("设置文件中的未知分组，已忽略：[plugin]"),
                       QStringLiteral("设置文件中的未知设置项，已忽略：Folder/Packages"),
                       QStringLiteral("设置文件中的未知设置项，已忽略：publish/sever")};
}

void SettingsTest::startupTakesStoredValues()
{
    QFETCH(QString, settingsFile);
    QFETCH(QVariantMap, stored);
    QFETCH(QStringList, entries);
    QFETCH(QString, qt);
    QFETCH(QString, qtifw);
    QFETCH(QString, staging);
    QFETCH(QStringList, lines);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.create(entries));
    // Outlives the window, so the tools it provides are there while the startup check runs. It is
    // filled only in the case where the form's texts stay.
    std::optional<FormDefaultTools> formTools;
    // Without a file the fields keep absolute folders below C:\Qt, which the working folder cannot
    // provide. If the tools are not ready there the check would clear the fields, so the row is
    // skipped.
    if (settingsFile == QLatin1String("none")) {
        formTools.emplace(folder.path());
        if (!formTools->ready())
            QSKIP("no Qt in C:\\Qt, where the form's default tool folders point, and the test writes none there");
    }
    // A trailing slash in an entry makes a folder instead of a file. With "none" no branch applies
    // and nothing is created.
    if (settingsFile == QLatin1String("empty"))
        QVERIFY(folder.create({"settings.ini"}));
    else if (settingsFile == QLatin1String("folder"))
        QVERIFY(folder.create({"settings.ini/"}));
    else if (settingsFile == QLatin1String("keys"))
        writeSettings(folder, stored);

    // Reading and checking are over when the constructor returns, so neither show() nor an event
    // loop is needed.
    const MainWindow window;

    QCOMPARE(field(window, "leqt")->text(), qt);
    QCOMPARE(field(window, "leqtifw")->text(), qtifw);
    QCOMPARE(field(window, "le1")->text(), staging);
    // The rows are built before the temporary folder exists, so the path is put in here, in the
    // system's own form.
    for (QString &line : lines)
        line.replace(QStringLiteral("{ini}"), QDir::toNativeSeparators(folder.path(QStringLiteral("settings.ini"))));
    // The whole console is compared, so an additional line fails the row just as a missing one
    // does.
    QCOMPARE(consoleLines(window), lines);
}

// A tool that is not found clears its field and gives two lines, the message and the path looked
// at. A tool that is found leaves its field as stored and gives no line.
void SettingsTest::startupToolCheck_data()
{
    QTest::addColumn<QString>("qtFolder");
    QTest::addColumn<QString>("qtifwFolder");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("qtAfter");
    QTest::addColumn<QString>("qtifwAfter");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("both missing, reported in order, each with the path looked at")
        << "qt/bin" << "ifw/bin" << QStringList() << "" << ""
        << QStringList{qtMissingLine, checkedPathLine("qt/bin/windeployqt.exe"), qtifwMissingLine,
                       checkedPathLine("ifw/bin/binarycreator.exe")};
    // The two tools are judged separately: the Qt folder stays although the other field is
    // cleared.
    QTest::newRow("only the installer framework missing")
        << "qt/bin" << "ifw/bin" << QStringList{"qt/bin/windeployqt.exe"} << "qt/bin" << ""
        << QStringList{qtifwMissingLine, checkedPathLine("ifw/bin/binarycreator.exe")};
    // A different program in the folder is no substitute; the check looks for windeployqt.exe by
    // name.
    QTest::newRow("only Qt missing, repogen alone does not count")
        << "qt/bin" << "ifw/bin" << QStringList{"qt/bin/repogen", "ifw/bin/binarycreator.exe"} << "" << "ifw/bin"
        << QStringList{qtMissingLine, checkedPathLine("qt/bin/windeployqt.exe")};
    // The check accepts backslashes as separators on any system, but the field keeps them as
    // stored.
    QTest::newRow("backslashes")
        << "tools\\qt\\bin" << "tools\\ifw\\bin"
        << QStringList{"tools/qt/bin/windeployqt.exe", "tools/ifw/bin/binarycreator.exe"}
        << "tools\\qt\\bin" << "tools\\ifw\\bin" << QStringList();
    // The separator at the end is not doubled in the path that is checked and not removed from the
    // field.
    QTest::newRow("trailing separators")
        << "tools\\qt\\bin\\" << "tools/ifw/bin/"
        << QStringList{"tools/qt/bin/windeployqt.exe", "tools/ifw/bin/binarycreator.exe"}
        << "tools\\qt\\bin\\" << "tools/ifw/bin/" << QStringList();
    // The check asks whether an entry of that name exists and not whether it is a file.
    QTest::newRow("entries that are folders pass")
        << "qt" << "ifw" << QStringList{"qt/windeployqt.exe/", "ifw/binarycreator.exe/"} << "qt" << "ifw"
        << QStringList();
    QTest::newRow("relative folders shown from the working folder")
        << "tools\\qt\\..\\qt-bin\\" << "" << QStringList{"binarycreator.exe"} << "" << ""
        << QStringList{qtMissingLine, checkedPathLine("tools/qt-bin/windeployqt.exe")};
    // The path shown has no folder between the working folder and the file name.
    QTest::newRow("an empty folder names the working folder")
        << "qt" << "" << QStringList{"qt/windeployqt.exe"} << "qt" << ""
        << QStringList{qtifwMissingLine, checkedPathLine("binarycreator.exe")};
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
    QCOMPARE(consoleLines(window), expandedLines(lines));
    // This second check sees the fields as startup left them, and a cleared field names the
    // working folder. A row that expects a tool to be missing must therefore not place it directly
    // there. The call comes after the console comparison, since it may add lines.
    QCOMPARE(window.checkToolPaths(), lines.isEmpty());
}

void SettingsTest::failedToolCheckLeavesFocusInTheLastClearedField_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("focused");

    // Qt is checked first and the installer framework second. With both missing, each failure
    // moves the focus and the later one keeps it.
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
    // focusWidget() gives null until a window of the application is active, so showing the window
    // is not enough.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Makes a missing focus a plain failure, where the next line would use a null pointer.
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void SettingsTest::saveKeepsTypedValuesAndLeavesSiteValuesAlone_data()
{
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("qtifw");
    QTest::addColumn<QString>("staging");

    QTest::newRow("non-ASCII folders") << "C:/Qt/5.15.2/编译器/bin" << "C:/工具/QtIFW-4.8.1/bin" << "D:/打包/暂存";
    // Leading and trailing blanks and the closing backslash must come back too. The empty second
    // value must be stored as empty and not replaced by a default.
    QTest::newRow("as typed, untrimmed") << " C:\\Qt\\bin\\ " << "" << "\\\\server\\share\\package";
    // In QSettings' format ';' starts a comment, ',' separates list items, '"' quotes and '%'
    // escapes in key names.
    QTest::newRow("characters the format escapes")
        << "C:/a;b=c,d" << "C:/\"quoted\" #hash" << "D:/%percent%";
    // Each text here would change if it were read by QSettings' rules: doubled backslashes would
    // be halved, outer quotes dropped and \x sequences turned into characters. They must return as
    // they were typed.
    QTest::newRow("texts that look like QSettings' escapes")
        << "C:\\\\Qt\\\\bin" << "\"D:/ifw\"" << "\\x6253\\x5305";
    // The two leading backslashes must not shrink to one, and forward slashes must not be turned
    // round.
    QTest::newRow("a network path") << "\\\\server\\share\\qt" << "\\\\server/ifw" << "//server/暂存";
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
        // The inner block destroys this object, and with it writes the file, before
        // saveToolLocations opens it.
        QSettings site(iniPath, QSettings::IniFormat);
        site.setValue("download/mirror", "mirror.example.org");
        site.setValue("plugins/server", "192.0.2.10");
        site.setValue("publish/server", "192.0.2.20");
        site.setValue("publish/user", "发布员");
        // A value to be replaced; the save must change it while the four site values above stay.
        site.setValue("env/qt", "old value");
    }

    CollectingLog log;
    // A save that works has nothing to say, so the log stays empty.
    QVERIFY(saveToolLocations(iniPath, {qt, qtifw, staging}, log));
    QCOMPARE(log.lines, QStringList());

    const auto loaded = loadToolLocations(iniPath);
    // The optional is dereferenced below, so an unreadable file has to stop the test here.
    QVERIFY(loaded);
    QCOMPARE(loaded->qtBinFolder, qt);
    QCOMPARE(loaded->qtifwBinFolder, qtifw);
    QCOMPARE(loaded->stagingFolder, staging);

    // Read from the same file after the save, so a site key that was dropped or changed shows up
    // here.
    const SiteSettings site = loadSiteSettings(iniPath);
    QCOMPARE(site.mirrorHost, QStringLiteral("mirror.example.org"));
    QCOMPARE(site.pluginServer, QStringLiteral("192.0.2.10"));
    QCOMPARE(site.releaseServer, QStringLiteral("192.0.2.20"));
    QCOMPARE(site.releaseUser, QStringLiteral("发布员"));

    QFile file(iniPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Folders as typed, in UTF-8, where an operator reads them; only what
    // would read as QSettings' escapes is written in QSettings' form.
    for (const QString &typed : {qt, qtifw, staging}) {
        // A text with a backslash or a quote may be written escaped, so its bytes need not appear
        // as typed. The comparison after loading covers those.
        if (!typed.contains(QLatin1Char('\\')) && !typed.contains(QLatin1Char('"')))
            QVERIFY2(bytes.contains(typed.toUtf8()), bytes.constData());
    }
    // Lower-cased first, so that the words are found in any spelling.
    QVERIFY(!bytes.toLower().contains("password"));
    QVERIFY(!bytes.toLower().contains("passwd"));
}

// lastLine tells how far the run got: to the check after the tools, or no further than the missing
// tool's path.
void SettingsTest::packagingRunSavesOnlyAfterAPassingCheck_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("tools present: tool folders saved before the next check stops the run")
        << QStringList{"tools/qt/windeployqt.exe", "ifw/binarycreator.exe"} << true << "请先选择Starlingcraft.exe";
    QTest::newRow("a tool missing: nothing written")
        << QStringList{"ifw/binarycreator.exe"} << false << checkedPathLine("tools/qt/windeployqt.exe");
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
    // Without a settings file the field holds the form's default folder, and typed keys would be
    // added to it.
    qt->clear();
    // Typed with backslashes and one at the end, although the entry was created with forward
    // slashes. The check has to find it, and the file has to keep the typed form.
    QTest::keyClicks(qt, QStringLiteral("tools\\qt\\"));
    qtifw->clear();
    QTest::keyClicks(qtifw, QStringLiteral("ifw"));

    clickAndWait(window.findChild<QPushButton *>(QStringLiteral("pb_package")));

    // Startup may already have reported the form's default folders, which depends on the machine,
    // so only the last line is compared.
    QCOMPARE(consoleLines(window).last(), expandedLines({lastLine}).constFirst());
    // A failed check must not even create an empty file.
    QCOMPARE(QFileInfo::exists(folder.path("settings.ini")), saved);
    if (!saved)
        return;
    const auto stored = loadToolLocations(folder.path("settings.ini"));
    QVERIFY(stored);
    QCOMPARE(stored->qtBinFolder, QStringLiteral("tools\\qt\\"));
    QCOMPARE(stored->qtifwBinFolder, QStringLiteral("ifw"));
    // The staging folder waits for a run whose guard accepts it.
    QVERIFY(!QString::fromUtf8(FileTree::readFile(folder.path("settings.ini"))).contains(QStringLiteral("package=")));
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
    // The Qt folder does not exist, so startup clears that field. The window then shows something
    // other than the file holds, and closing it must still not write the difference.
    if (fileBefore)
        writeSettings(folder, {{"env/qt", "missing"}, {"folder/package", "E:/staging"}, {"publish/user", "ops"}});
    const QByteArray before = settingsBytes(folder);
    {
        // The block ends the window's life before the file is looked at, so a write in its
        // destructor would be noticed as well.
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.close());
    }
    // Needed beside the comparison of bytes, which cannot tell a new empty file from no file.
    QCOMPARE(QFileInfo::exists(folder.path("settings.ini")), fileBefore);
    QCOMPARE(settingsBytes(folder), before);
}

// The configured value is a bare host name; the scheme and the path below it are the same in both
// rows.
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
    // Takes over https addresses for the whole process, so the click opens no real browser. An
    // address with another scheme would not arrive here.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
    // Declared after browser and therefore destroyed before it, so the handler is gone before the
    // object it points to.
    const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });

    MainWindow window;
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);

    // Startup may have written lines of its own before the click, so the last one is taken.
    QCOMPARE(consoleLines(window).last(), QStringLiteral("下载 QtInstallerFramework-windows-x64-4.8.1.exe"));
    QCOMPARE(browser.opened.size(), 1);
    QCOMPARE(browser.opened.first().toString(), url);
}

// Expected fields are what the file's author meant, whatever the encoding. A row with codePage set
// also needs that codec in this Qt and is skipped without it.
void SettingsTest::handWrittenSettingsAsTheWindowReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");    // how the editor saved it
    QTest::addColumn<QByteArray>("codePage"); // the system's code page, empty: this machine's
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("qtifw");
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QStringList>("lines");

    // Only the staging folder has non-ASCII characters. Bytes read in the wrong encoding thus show
    // in that field, while the tools are still found.
    const QString chinese = QStringLiteral("[env]\nqt=qt\nqtifw=ifw\n[folder]\npackage=D:/打包 目录\n");
    const QStringList tools{"qt/windeployqt.exe", "ifw/binarycreator.exe"};
    QTest::newRow("UTF-8 without a byte-order mark")
        << chinese << "utf-8" << QByteArray() << tools << "qt" << "ifw" << "D:/打包 目录" << QStringList();
    QTest::newRow("UTF-8 with a byte-order mark")
        << chinese << "utf-8 bom" << QByteArray() << tools << "qt" << "ifw" << "D:/打包 目录" << QStringList();
    QTest::newRow("Notepad's Unicode: UTF-16 little endian with its mark")
        << chinese << "utf-16le bom" << QByteArray() << tools << "qt" << "ifw" << "D:/打包 目录" << QStringList();
    // The mark decides, and the system's code page is not consulted.
    QTest::newRow("UTF-16 big endian with its mark, on a system whose code page is GBK")
        << chinese << "utf-16be bom" << QByteArray("GBK") << tools << "qt" << "ifw" << "D:/打包 目录" << QStringList();
    // These bytes are not valid UTF-8, so the reader has to fall back to the code page.
    QTest::newRow("GBK on a system whose code page is GBK")
        << chinese << "GBK" << QByteArray("GBK") << tools << "qt" << "ifw" << "D:/打包 目录" << QStringList();
    // UTF-8 must be tried before the code page; read as GBK the same bytes would give other
    // characters.
    QTest::newRow("UTF-8 on a system whose code page is GBK")
        << chinese << "utf-8" << QByteArray("GBK") << tools << "qt" << "ifw" << "D:/打包 目录" << QStringList();
    // The form's texts stay, as without a file; the test puts the tools
    // where they point.
    QTest::newRow("GBK where the code page is UTF-8: refused, with the file named")
        << chinese << "GBK" << QByteArray("UTF-8") << QStringList() << "C:\\Qt\\5.15.2\\msvc2019_64\\bin"
        << "C:\\Qt\\QtIFW-4.8.1\\bin" << "D:\\package" << QStringList{"{refusal}"};
    QTest::newRow("backslashes as Windows writes them, and doubled")
        << QStringLiteral("[env]\nqt=tools\\qt bin\nqtifw=tools\\\\ifw\\\\\n[folder]\npackage=C:\\package\n")
        << "utf-8" << QByteArray() << QStringList{"tools/qt bin/windeployqt.exe", "tools/ifw/binarycreator.exe"}
        << "tools\\qt bin" << "tools\\ifw\\" << "C:\\package" << QStringList();
    // Neither a comment nor a list begins inside a folder's name, unlike in the site values tested
    // further down.
    QTest::newRow("';' and ',' belong to the folder")
        << QStringLiteral("[env]\nqt=qt;1\nqtifw=ifw,2\n[folder]\npackage=D:/stage;old,new\n") << "utf-8"
        << QByteArray() << QStringList{"qt;1/windeployqt.exe", "ifw,2/binarycreator.exe"} << "qt;1" << "ifw,2"
        << "D:/stage;old,new" << QStringList();
    // The doubled backslash at the start is the network prefix and stays whole, although doubled
    // ones inside a path are halved.
    QTest::newRow("a network path as typed")
        << QStringLiteral("[env]\nqt=qt\nqtifw=ifw\n[folder]\npackage=\\\\server\\share\\打包\n") << "utf-8"
        << QByteArray() << tools << "qt" << "ifw" << "\\\\server\\share\\打包" << QStringList();
    // Blanks and tabs around keys and values are dropped, [Env] and QT match in any case, and of
    // two package lines the later one counts. The key below [General] is reported without a group,
    // as "note", and [publish] raises no line.
    QTest::newRow("comments, blanks, CRLF, other groups and keys in any case")
        << QStringLiteral("; the release job's settings\r\n# by hand\r\n\r\n[General]\r\nnote=x\r\n[Env]\r\n"
                          "; Qt of the build machine\r\n  QT = qt   \r\nqtifw=\tifw\r\n[publish]\r\nuser=RELEASE\\\\ops\r\n"
                          "[folder]\r\npackage = D:/old\r\npackage = D:/暂存 区\r\n")
        << "utf-8" << QByteArray() << tools << "qt" << "ifw" << "D:/暂存 区"
        << QStringList{QStringLiteral("设置文件中的未知设置项，已忽略：note")};
    // Written through QSettings itself by the test, as earlier copies of
    // the tool wrote the file.
    QTest::newRow("as an earlier copy of the tool wrote it")
        << QString() << "qsettings" << QByteArray() << QStringList{"tools/qt/windeployqt.exe", "ifw;2, x/binarycreator.exe"}
        << "tools\\qt" << "ifw;2, x" << " \\\\server\\share\\打包;目录, a1 " << QStringList();
}

void SettingsTest::handWrittenSettingsAsTheWindowReadsThem()
{
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, codePage);
    QFETCH(QStringList, entries);
    QFETCH(QString, qt);
    QFETCH(QString, qtifw);
    QFETCH(QString, staging);
    QFETCH(QStringList, lines);

    // Set before the window is built and kept to the end of the test, because the file is decoded
    // during construction.
    const LocalCodePage local(codePage);
    if (!codePage.isEmpty() && !local.available())
        QSKIP("this Qt has no codec for that code page");
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.create(entries));
    std::optional<FormDefaultTools> formTools;
    // After a refusal the fields keep the form's folders below C:\Qt, so the tools must stand
    // there or the check would clear the fields and add lines.
    if (lines.contains(QStringLiteral("{refusal}"))) {
        formTools.emplace(folder.path());
        if (!formTools->ready())
            QSKIP("no Qt in C:\\Qt, where the form's default tool folders point, and the test writes none there");
    }
    // Here the expected texts are also what is stored: whatever QSettings escapes, the window must
    // read back unchanged, outer blanks included.
    if (encoding == QLatin1String("qsettings")) {
        writeSettings(folder, {{"env/qt", qt}, {"env/qtifw", qtifw}, {"folder/package", staging}});
    } else {
        const QByteArray bytes = encodedSettings(text, encoding);
        if (bytes.isEmpty())
            QSKIP("this Qt has no codec for the file's encoding");
        QVERIFY(writeBytes(folder.path("settings.ini"), bytes));
    }

    const MainWindow window;

    QCOMPARE(field(window, "leqt")->text(), qt);
    QCOMPARE(field(window, "leqtifw")->text(), qtifw);
    QCOMPARE(field(window, "le1")->text(), staging);
    QCOMPARE(consoleLines(window), expandedLines(lines));
}

void SettingsTest::siteValuesKeepTheMeaningQSettingsGaveThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("mirror");

    // RELEASE\\publisher in the file means RELEASE\publisher, and "release.lan ; the share" ends
    // at the blank before the ';'. The mirror is not set and takes its default.
    QTest::newRow("escaped backslash, comment after ';'")
        << QStringLiteral("[publish]\nuser=RELEASE\\\\publisher\nserver=release.lan ; the share\n")
        << "RELEASE\\publisher" << "release.lan" << "mirrors.tuna.tsinghua.edu.cn";
    // Quotes keep the ';' and the outer blanks in the value and are not part of it.
    QTest::newRow("quoted, with ';' inside")
        << QStringLiteral("[publish]\nuser=\"a;b\"\nserver=\" spaced \"\n[download]\nmirror=m.example.org\n")
        << "a;b" << " spaced " << "m.example.org";
    QTest::newRow("non-ASCII as written, and as QSettings escaped it")
        << QStringLiteral("[publish]\nuser=发布员\nserver=\\x53d1\\x5e03.lan\n") << "发布员" << "发布.lan"
        << "mirrors.tuna.tsinghua.edu.cn";
    // QSettings splits "a, b" at the comma and drops the blank, so joining gives "a,b". User and
    // server have no default and come back empty.
    QTest::newRow("a list joined again")
        << QStringLiteral("[download]\nmirror=a, b\n") << "" << "" << "a,b";
}

void SettingsTest::siteValuesKeepTheMeaningQSettingsGaveThem()
{
    QFETCH(QString, text);
    QFETCH(QString, user);
    QFETCH(QString, server);
    QFETCH(QString, mirror);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString iniPath = folder.filePath("settings.ini");
    // Written as raw bytes, since QSettings would escape the text itself and the rows are about
    // what stands in the file.
    QVERIFY(writeBytes(iniPath, text.toUtf8()));

    const SiteSettings site = loadSiteSettings(iniPath);

    QCOMPARE(site.releaseUser, user);
    QCOMPARE(site.releaseServer, server);
    QCOMPARE(site.mirrorHost, mirror);
}

void SettingsTest::archiveCacheLivesInTheUsersCacheUnlessSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");  // "{cache}": the user's cache location
    QTest::addColumn<qint64>("gigabytes");

    // The file exists but is empty; both values are defaults.
    QTest::newRow("not set") << QString() << QStringLiteral("{cache}/starlingcraft-release/archives") << qint64(20);
    QTest::newRow("set")
        << QStringLiteral("[cache]\narchives=D:/cache/archives\narchives-gb=50\n") << QStringLiteral("D:/cache/archives")
        << qint64(50);
    // A key without a value counts as not set, for the folder and for the size.
    QTest::newRow("empty, as the example has it")
        << QStringLiteral("[cache]\narchives=\narchives-gb=\n") << QStringLiteral("{cache}/starlingcraft-release/archives")
        << qint64(20);
    // A size of zero switches the cache off, and the folder comes back empty although one is
    // given.
    QTest::newRow("none kept") << QStringLiteral("[cache]\narchives=D:/cache\narchives-gb=0\n") << QString() << qint64(0);
    // A negative number is not taken for zero: it falls back to 20, and the cache stays on.
    QTest::newRow("a size that is no size")
        << QStringLiteral("[cache]\narchives-gb=-3\n") << QStringLiteral("{cache}/starlingcraft-release/archives")
        << qint64(20);
}

void SettingsTest::archiveCacheLivesInTheUsersCacheUnlessSet()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QFETCH(qint64, gigabytes);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString iniPath = temporary.filePath("settings.ini");
    QVERIFY(writeBytes(iniPath, text.toUtf8()));

    const SiteSettings site = loadSiteSettings(iniPath);

    // The location depends on the user and the system, so the rows cannot name it.
    folder.replace(QStringLiteral("{cache}"), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    QCOMPARE(site.archiveCacheFolder, folder.isEmpty() ? QString() : QDir::cleanPath(folder));
    // A gigabyte is 1024 * 1024 * 1024 bytes here, so 20 gives 21474836480. The product needs the
    // 64 bits of gigabytes.
    QCOMPARE(site.archiveCacheBytes, gigabytes * 1024 * 1024 * 1024);
}

// Every row types the same new installer framework folder; expected is the complete file
// afterwards, so a change anywhere else in it fails.
void SettingsTest::windowSaveKeepsCommentsAndOtherKeys_data()
{
    QTest::addColumn<QString>("text");          // as the file was; "qsettings": written by QSettings
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("expected");   // the file after the save, "qsettings": see the test

    const QStringList tools{"qt/windeployqt.exe", "ifw/binarycreator.exe"};
    const QString handWritten = QStringLiteral(
        "; Starlingcraft release job\n"
        "# written by hand\n"
        "\n"
        "[env]\n"
        "; the Qt of the build machine\n"
        "qt = qt\n"
        "qtifw=ifw\n"
        "\n"
        "[folder]\n"
        "package=D:/旧\n"
        "; the plug-in share follows\n"
        "\n"
        "[publish]\n"
        "server=release.lan ; the share\n"
        "user=RELEASE\\\\publisher\n");
    // The staging folder waits for a run's guard; the tool folders are
    // saved as the run starts.
    QString saved = handWritten;
    // The one line that may differ. "qt = qt" keeps its blanks, because its value is the same
    // after the run, and "package=" keeps the old folder.
    saved.replace(QStringLiteral("qtifw=ifw"), QStringLiteral("qtifw=新 工具;1"));
    QTest::newRow("UTF-8: comments, blank lines and site keys stay")
        << handWritten << "utf-8" << QByteArray() << tools << saved.toUtf8();
    QString savedCrlf = saved;
    savedCrlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QTest::newRow("UTF-8 with a byte-order mark and CRLF: both kept")
        << QString(handWritten).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) << "utf-8 bom" << QByteArray()
        << tools << QByteArray("\xEF\xBB\xBF") + savedCrlf.toUtf8();
    // UTF-8 from then on, marked so that an editor does not take it for GBK.
    QTest::newRow("GBK on a GBK system: the same text, now in UTF-8")
        << handWritten << "GBK" << QByteArray("GBK") << tools << QByteArray("\xEF\xBB\xBF") + saved.toUtf8();
    // The encoding changes on saving, and the mark at the front changes with it from FF FE to EF
    // BB BF.
    QTest::newRow("UTF-16 from Notepad: the same text, now in UTF-8 with its mark")
        << handWritten << "utf-16le bom" << QByteArray() << tools << QByteArray("\xEF\xBB\xBF") + saved.toUtf8();
    // The new keys go directly below the [env] line, before the comment there, and the empty line
    // at the end stays. No [folder] group appears, since this run does not save the staging
    // folder.
    QTest::newRow("keys missing: added to their group, or a group of their own")
        << QStringLiteral("; site only\n[env]\n; qt later\n[publish]\nserver=x\n\n") << "utf-8" << QByteArray()
        << QStringList{"windeployqt.exe", "binarycreator.exe"}
        << QStringLiteral("; site only\n[env]\nqt=\nqtifw=新 工具;1\n; qt later\n[publish]\nserver=x\n\n").toUtf8();
    // The text is only a marker. Which bytes QSettings writes is found out in the test, and
    // expected is derived from them there.
    QTest::newRow("written by an earlier copy of the tool: only the changed line differs")
        << "qsettings" << "" << QByteArray() << tools << QByteArray("qsettings");
}

void SettingsTest::windowSaveKeepsCommentsAndOtherKeys()
{
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, codePage);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, expected);

    const LocalCodePage local(codePage);
    if (!codePage.isEmpty() && !local.available())
        QSKIP("this Qt has no codec for that code page");
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // The folder typed later must hold its tool too, or the check after the click would fail and
    // nothing would be saved. The row's own entries serve the check at startup.
    QVERIFY(folder.create(entries << QStringLiteral("新 工具;1/binarycreator.exe")));
    const QString iniPath = folder.path("settings.ini");
    if (text == QLatin1String("qsettings")) {
        writeSettings(folder, {{"env/qt", "qt"},
                               {"env/qtifw", "ifw"},
                               {"folder/package", "D:/旧 目录"},
                               {"publish/user", "RELEASE\\publisher"},
                               {"publish/server", "release.lan"}});
        expected = FileTree::readFile(iniPath);
        // Stops before a carriage return or line feed, so the line end QSettings wrote for this
        // system stays in expected.
        const QRegularExpression qtifwLine(QStringLiteral("qtifw=[^\\r\\n]*"));
        // If the line were not found, the replacement would do nothing and expected would silently
        // be the old file.
        QVERIFY(qtifwLine.match(QString::fromUtf8(expected)).hasMatch());
        expected = QString::fromUtf8(expected).replace(qtifwLine, QStringLiteral("qtifw=新 工具;1")).toUtf8();
    } else {
        const QByteArray bytes = encodedSettings(text, encoding);
        if (bytes.isEmpty())
            QSKIP("this Qt has no codec for the file's encoding");
        QVERIFY(writeBytes(iniPath, bytes));
    }

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field(window, "leqtifw")->setText(QStringLiteral("新 工具;1"));
    // Typed so that its absence from the file can be checked: the run stops before the staging
    // folder is saved.
    field(window, "le1")->setText(QStringLiteral("E:/新 暂存;1"));
    clickAndWait(window.findChild<QPushButton *>(QStringLiteral("pb_package")));

    // Shows that the run passed the tool check, after which the tool folders are saved, and
    // stopped at the next one.
    QCOMPARE(consoleLines(window).last(), QStringLiteral("请先选择Starlingcraft.exe"));
    // Compared as text first, because a failure then prints readable lines. The comparison of
    // bytes after it also settles the mark and the encoding.
    QCOMPARE(QString::fromUtf8(FileTree::readFile(iniPath)), QString::fromUtf8(expected));
    QCOMPARE(FileTree::readFile(iniPath), expected);
    // The other copies of the tool read the saved file as it was meant.
    const auto stored = loadToolLocations(iniPath);
    QVERIFY(stored);
    QCOMPARE(stored->qtifwBinFolder, QStringLiteral("新 工具;1"));
    QVERIFY(stored->stagingFolder != QStringLiteral("E:/新 暂存;1"));
    // The marker text and the row without a user line are left out; for the others the site values
    // must read as before the save.
    if (text != QLatin1String("qsettings") && text.contains(QLatin1String("user="))) {
        QCOMPARE(loadSiteSettings(iniPath).releaseUser, QStringLiteral("RELEASE\\publisher"));
        const QString server = text.contains(QLatin1String("server=x")) ? QStringLiteral("x") : QStringLiteral("release.lan");
        QCOMPARE(loadSiteSettings(iniPath).releaseServer, server);
    }
}

void SettingsTest::refusedSettingsFileIsNeverWritten()
{
    // With UTF-8 as the code page too, there is no encoding left in which the GBK bytes can be
    // read.
    const LocalCodePage local("UTF-8");
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // Both tools are present, so the tool check passes after the click and the refused file is
    // what stands in the way of saving.
    QVERIFY(folder.create({"qt/windeployqt.exe", "ifw/binarycreator.exe"}));
    const QByteArray bytes = encodedSettings(QStringLiteral("; 手写\n[folder]\npackage=D:/打包\n"), "GBK");
    if (bytes.isEmpty())
        QSKIP("this Qt has no GBK codec");
    QVERIFY(writeBytes(folder.path("settings.ini"), bytes));

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After the refusal the fields hold the form's default folders, so the test enters the ones it
    // created.
    field(window, "leqt")->setText(QStringLiteral("qt"));
    field(window, "leqtifw")->setText(QStringLiteral("ifw"));
    clickAndWait(window.findChild<QPushButton *>(QStringLiteral("pb_package")));

    const QString refusal = refusalLine(folder.path("settings.ini"));
    QCOMPARE(consoleLines(window).first(), refusal);
    // The click must end with the refusal as well: the run reports that it cannot save and does
    // not go on to ask for the program.
    QCOMPARE(consoleLines(window).last(), refusal);
    // Even the bytes that could not be read stay, so the operator can still convert the file.
    QCOMPARE(FileTree::readFile(folder.path("settings.ini")), bytes);
}

// The window and its widgets need a QApplication, which this macro creates. The include below is
// needed because the classes with Q_OBJECT are defined in this .cpp.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
