#include "settings/AppSettings.h"
#include "app/MainWindow.h"
#include "support/FileTree.h"
#include "support/GitRepository.h"
#include "support/ImmutableFile.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"
#include "support/SearchPath.h"
#include "support/WindowWork.h"
#include "tools/LogConsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// What a row does to the sample release or the window before the click.
enum class Setup {
    Nothing,
    ToolsMissing,
    NoProductNoProject,
    NoProject,
    EmptyStaging,
    StagingIsSourceTree,
    StagingAboveProduct,
    StagingLinksToSourceTree,
    StagingInsideSourceTree,
    StagingIsWorkingFolder,
    StagingAboveInstallerFramework,
    StagingHoldsLockedFile,
    ReadOnlyTemplate,
    PayloadFileMissing,
    TagUnfitForFileName,
    NoInstallerTemplates,
    MistypedProject,
    NoTranslations,
    NoMetaFolder,
    BrokenPackageXml,
    NoRepository,
    GitNotOnSearchPath,
};

// What the staging folder holds after the run.
enum class StagingAfter {
    Untouched,        // exactly what it held before the click
    Emptied,          // nothing at all
    TemplatesCopied,  // the templates, package.xml as in the source tree
    Complete,         // stamped package.xml and both installers
    LockedFileOnly,   // nothing but the file that refused to go
};

// In an expected list: any number of lines, none included.
const QString anyLines = QStringLiteral("{any}");
// At the end of an expected line: any text may follow what stands before it.
const QString anyText = QStringLiteral("{rest}");
// In an expected line: the staging folder's text.
const QString stagingToken = QStringLiteral("{staging}");
// In an expected line: the folder typed for both tools by ToolsMissing. No setup creates it, so
// looking for a tool there must fail.
const QString nowhereToken = QStringLiteral("{nowhere}");
// In an expected line: the sample release's folder.
const QString sampleToken = QStringLiteral("{sample}");

// Relative to the sample's folder. Setups use it to spoil the template, so it has to name the file
// the run reads, not the copy in the staging folder.
const QString templatePackageXml = QStringLiteral("source/AuxiliaryProgram/Installer/packages/Starlingcraft/meta/package.xml");

// Matches lines from position line on against expected from position index on, by recursion. The
// whole of both lists has to be used up: a surplus line at the end fails just as a missing one
// does. With expected {A, {any}, D}, the lines A, B, C, D match, and so do A, D, but A, D, E do
// not.
bool matchesFrom(const QStringList &lines, int line, const QStringList &expected, int index)
{
    // The expected list is used up, so this is a match only if no line is left over either.
    if (index == expected.size())
        return line == lines.size();
    // The wildcard takes no line first, then one more at each try, and the rest of the list must
    // match from there. Running up to and including lines.size() lets it swallow everything, which
    // is needed when it stands last.
    if (expected.at(index) == anyLines) {
        for (int next = line; next <= lines.size(); ++next) {
            if (matchesFrom(lines, next, expected, index + 1))
                return true;
        }
        return false;
    }
    const QString &wanted = expected.at(index);
    // value() gives an empty string past the end where at() would assert, so this line may run
    // before the bounds check in the return below. That check is still needed: without it an empty
    // expected text would match a line that does not exist.
    const bool matches = wanted.endsWith(anyText) ? lines.value(line).startsWith(wanted.chopped(anyText.size()))
                                                  : lines.value(line) == wanted;
    return line < lines.size() && matches && matchesFrom(lines, line + 1, expected, index + 1);
}

// The directory copy reports every file it copies; those lines are its own
// and are left out of the run's lines.
QStringList withoutCopyLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        // Only a line that begins with the word and a space is dropped. The closing line that
        // names a failed copy step has the same word further in, so it is kept and can be
        // compared.
        if (!line.startsWith(QLatin1String("copy ")))
            kept.append(line);
    }
    return kept;
}

// Every entry below root with its size, settings.ini at the top left out.
QStringList treeOf(const QString &root)
{
    // Each entry becomes its relative path and its size, with -1 for a folder, so an empty file
    // and a folder of the same name differ. Contents are not read: a file rewritten with the same
    // number of bytes looks unchanged.
    QStringList entries;
    // Hidden entries are listed too, so a change inside .git shows up when the listed folder is
    // the source tree. Links found on the way are listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        // The working folder's settings.ini and the run's own log files are
        // the tool's; everything else must stay as it was.
        if (relative != QLatin1String("settings.ini") && relative != QLatin1String("logs")
            && !relative.startsWith(QLatin1String("logs/")))
            entries.append(QStringLiteral("%1 %2").arg(relative).arg(info.isDir() ? -1 : info.size()));
    }
    // The iterator promises no order, and the lists are compared element by element, so they are
    // sorted first.
    entries.sort();
    return entries;
}

// A sample release in the real window, shown and active so that the focus
// means something, with a staging folder that an earlier run left behind.
class RunFixture
{
public:
    // The order matters: the settings are reset after the sample window has written its own, and
    // the window is shown last, once its fields are filled. A test should check isActive() before
    // relying on focus, because activation can time out.
    RunFixture()
        : m_sample(m_root.filePath(QStringLiteral("sample")))
        , m_window(m_sample)
    {
        // The sample window stores its tool folders; the tests want to see
        // whether the run itself writes them, so only the plug-in server stays.
        QFile::remove(settingsFilePath());
        // This object writes its values to the file at the latest when it is destroyed at the end
        // of the constructor, so they are there before a test clicks.
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(pluginServerKey(), m_sample.pluginServer());
        // The stand-in repogen makes no archives to read back.
        settings.setValue(installerVerifyKey(), false);

        // Two traces of an earlier run: a stray file and an installer with an older version in its
        // name. A complete run has to remove both, and a refused one has to leave both in place.
        m_sample.writeFile(QStringLiteral("staging/leftover.txt"));
        m_sample.writeFile(QStringLiteral("staging/output/offline_installer_V1.5.0"));
        m_window.chooseInstallers(true, true);
        lineEdit("le2")->setText(m_sample.productExecutable());
        lineEdit("le3")->setText(m_sample.projectFile());

        QApplication::setActiveWindow(&window());
        window().show();
        m_active = QTest::qWaitForWindowActive(&window());
    }

    bool isActive() const { return m_active; }
    SampleRelease &sample() { return m_sample; }
    MainWindow &window() { return m_window.window(); }

    // Gives null for a name the window does not have, and callers use the result unchecked, so the
    // names must match the widgets' object names.
    QLineEdit *lineEdit(const char *name) { return window().findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return window().findChild<QPushButton *>(QLatin1String(name)); }

    QString consoleText()
    {
        return LogConsole::attachedTo(window().findChild<QTextBrowser *>(QStringLiteral("textBrowser")))->text();
    }

    // Clicks pb_package and returns the lines the click appended.
    QStringList package()
    {
        // The new lines are found by length: whatever follows the old text was added by the click.
        // This holds only while the console appends and never clears or shortens its text.
        const QString before = consoleText();
        clickAndWait(button("pb_package"));
        QString appended = consoleText().mid(before.size());
        // The newline that separates old text from new belongs to neither. Going from "a" to
        // "a\nb\nc" leaves "\nb\nc", and without this step the list would start with an empty
        // line. An empty console has no such separator.
        if (!before.isEmpty() && appended.startsWith(QLatin1Char('\n')))
            appended.remove(0, 1);
        return appended.isEmpty() ? QStringList() : appended.split(QLatin1Char('\n'));
    }

    // Built from the sample's own staging folder, not from the text in le1. For rows that type
    // another folder there, this still points at the sample's one.
    QString staging(const QString &relative = QString()) const
    {
        const QString folder = m_sample.stagingFolder();
        return relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
    }

    // False when the setup needs what this machine cannot give (links, the
    // immutable mark); the row is then skipped.
    bool apply(Setup setup)
    {
        // Only a path; nothing is created there.
        const QString nowhere = m_sample.folder() + QStringLiteral("/nowhere");
        const QString source = m_sample.sourceTree();
        switch (setup) {
        // Nothing to prepare for these two. The search path must be changed just for the click, so
        // the test body does that itself.
        case Setup::Nothing:
        case Setup::GitNotOnSearchPath:
            break;
        case Setup::ToolsMissing:
            lineEdit("leqt")->setText(nowhere);
            lineEdit("leqtifw")->setText(nowhere);
            break;
        case Setup::NoProductNoProject:
            lineEdit("le2")->clear();
            lineEdit("le3")->clear();
            break;
        case Setup::NoProject:
            lineEdit("le3")->clear();
            break;
        case Setup::EmptyStaging:
            lineEdit("le1")->clear();
            break;
        case Setup::StagingIsSourceTree:
            lineEdit("le1")->setText(source);
            break;
        // The chosen folder is the one the product is built in, so emptying it would delete the
        // executable that is to be packaged.
        case Setup::StagingAboveProduct:
            lineEdit("le1")->setText(m_sample.folder() + QStringLiteral("/build"));
            break;
        case Setup::NoInstallerTemplates:
            QDir(source + QStringLiteral("/AuxiliaryProgram/Installer")).removeRecursively();
            break;
        // Only the typed path changes; the real project file stays where it is.
        case Setup::MistypedProject:
            lineEdit("le3")->setText(source + QStringLiteral("/KORPA-old.pro"));
            break;
        case Setup::NoTranslations:
            QDir(source + QStringLiteral("/translations")).removeRecursively();
            break;
        case Setup::NoMetaFolder:
            QDir(source + QStringLiteral("/AuxiliaryProgram/Installer/packages/Starlingcraft/meta")).removeRecursively();
            break;
        // The Version element is closed by the wrong tag, so the file opens and reads but cannot
        // be parsed. That separates this case from NoMetaFolder, where it cannot be opened at all.
        case Setup::BrokenPackageXml:
            m_sample.writeFile(templatePackageXml, "<Package>\n    <Version>1.0.0</Package>\n");
            break;
        case Setup::NoRepository:
            QDir(source + QStringLiteral("/.git")).removeRecursively();
            break;
        // The typed path differs from the source tree's path though both lead to the same folder,
        // so comparing the texts alone would not catch it. The error_code overload reports a
        // failure instead of throwing, and false then skips the row.
        case Setup::StagingLinksToSourceTree: {
            const QString link = m_sample.folder() + QStringLiteral("/link-to-source");
            std::error_code error;
            std::filesystem::create_directory_symlink(std::filesystem::u8path(source.toStdString()),
                                                      std::filesystem::u8path(link.toStdString()), error);
            if (error)
                return false;
            lineEdit("le1")->setText(link);
            break;
        }
        case Setup::StagingInsideSourceTree:
            lineEdit("le1")->setText(source + QStringLiteral("/AuxiliaryProgram/Installer"));
            break;
        // A relative path, which matches the working folder only once it is resolved. The expected
        // line names the sample's folder, which is therefore the working folder during the test.
        case Setup::StagingIsWorkingFolder:
            lineEdit("le1")->setText(QStringLiteral("."));
            break;
        // The parent of the installer framework's folder. The Qt folder lies under the same
        // parent, and it is the one the expected refusal names.
        case Setup::StagingAboveInstallerFramework:
            lineEdit("le1")->setText(QFileInfo(m_sample.tools().qtifwBinFolder()).path());
            break;
        case Setup::StagingHoldsLockedFile:
            // Written again because this row follows a complete run, which has already removed the
            // fixture's leftover.txt. The mark is held in a member so that it outlasts this
            // function and is still set during the click.
            m_sample.writeFile(QStringLiteral("staging/leftover.txt"));
            m_locked = std::make_unique<ImmutableFile>(staging(QStringLiteral("leftover.txt")));
            return m_locked->isSet();
        // Read permission only, for owner and user. A plain copy would carry this over to the
        // staging folder, where package.xml still has to be stamped.
        case Setup::ReadOnlyTemplate:
            return QFile::setPermissions(m_sample.folder() + QLatin1Char('/') + templatePackageXml,
                                         QFileDevice::ReadOwner | QFileDevice::ReadUser);
        case Setup::PayloadFileMissing:
            return QFile::remove(m_sample.folder()
                                 + QStringLiteral("/build/AuxiliaryProgram/PhotoScrubber/release/PhotoScrubber.exe"));
        // The slash is what makes this tag unfit: in an installer's name it would read as a folder
        // separator.
        case Setup::TagUnfitForFileName: {
            if (!m_sample.hasRealRepository()) {
                // The sample's stand-in git answers with this.
                m_sample.writeFile(QStringLiteral("source/.git/describe"), "release/7\n");
                break;
            }
            GitRepository repository(source);
            // The tag goes on a fresh commit, so it sits exactly on the newest one and describes
            // it without any suffix.
            repository.commitFile(QStringLiteral("CHANGES.txt"), "7\n", QStringLiteral("Release 7"));
            repository.tag(QStringLiteral("release/7"));
            break;
        }
        }
        return true;
    }

private:
    // The order of these members is part of the design. Each is built from the one before it, the
    // sample from the folder and the window from the sample, and destruction runs the other way
    // round, so the temporary folder is deleted last.
    QTemporaryDir m_root;
    SampleRelease m_sample;
    SampleWindow m_window;
    bool m_active = false;
    // Declared after the folders, so that the mark is gone before they are.
    std::unique_ptr<ImmutableFile> m_locked;
};

} // namespace

// Lets the enums be used as test table columns. It has to stand outside any namespace and before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(StagingAfter)

class PackagingRunTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two must be renamed together.
    void everyExitLeavesItsLinesFilesAndButtons_data();
    void everyExitLeavesItsLinesFilesAndButtons();
    void runKeepsBothButtonsDisabledUntilItEnds();
    void packageClickReturnsAtOnceAndTheLogFileKeepsTheRun();
    void closingTheWindowDuringARunAsksFirst_data();
    void closingTheWindowDuringARunAsksFirst();
};

// Values are streamed in the order the columns are added here. Two columns go together in the rows
// below: a run that stops at something the user must correct saves no settings and moves the focus
// there, while a run that gets past these checks saves them and expects no particular focus. An
// empty focused means that the focus is not checked.
void PackagingRunTest::everyExitLeavesItsLinesFilesAndButtons_data()
{
    QTest::addColumn<bool>("afterCompleteRun");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("settingsSaved");
    QTest::addColumn<StagingAfter>("stagingAfter");
    QTest::addColumn<bool>("uploadEnabled");
    QTest::addColumn<QString>("focused");

    const QString emptied = QStringLiteral("清空{staging}完成");
    const QString versionFailed = QStringLiteral("获取源代码版本失败");

    QTest::newRow("both tools missing")
        << false << Setup::ToolsMissing
        << QStringList{QStringLiteral("Qt windeployqt.exe 不存在，请设置QT bin目录"),
                       QStringLiteral("检查的路径：{nowhere}/windeployqt.exe"),
                       QStringLiteral("QtIFW binarycreator.exe 不存在，请设置QtIFW bin目录"),
                       QStringLiteral("检查的路径：{nowhere}/binarycreator.exe")}
        << false << StagingAfter::Untouched << false << QStringLiteral("leqtifw");
    // Both fields are empty but a single line is expected, which pins the order of the checks:
    // executable first, then project file.
    QTest::newRow("no executable and no project file: only the first is asked for")
        << false << Setup::NoProductNoProject << QStringList{QStringLiteral("请先选择Starlingcraft.exe")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb2");
    QTest::newRow("no project file")
        << false << Setup::NoProject << QStringList{QStringLiteral("请先选择KORPA.pro")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb3");
    // With nothing typed, the test watches the current folder instead, since an empty path could
    // be taken for that one.
    QTest::newRow("no staging folder: the working directory is not emptied")
        << false << Setup::EmptyStaging << QStringList{QStringLiteral("请先设置打包文件夹")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    // A refused staging folder is not kept for the next start.
    const QString refused = QStringLiteral("打包文件夹不安全，不能清空：{staging} ");
    QTest::newRow("staging folder is the source tree")
        << false << Setup::StagingIsSourceTree
        << QStringList{refused + QStringLiteral("就是源代码文件夹 {sample}/source")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    QTest::newRow("staging folder holds the product folder")
        << false << Setup::StagingAboveProduct
        << QStringList{refused + QStringLiteral("就是Starlingcraft的构建文件夹 {sample}/build")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    QTest::newRow("staging folder is a link to the source tree")
        << false << Setup::StagingLinksToSourceTree
        << QStringList{refused + QStringLiteral("就是源代码文件夹 {sample}/source")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    QTest::newRow("staging folder inside the source tree")
        << false << Setup::StagingInsideSourceTree
        << QStringList{refused + QStringLiteral("位于源代码文件夹 {sample}/source 之中")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    QTest::newRow("staging folder is the working folder with settings.ini")
        << false << Setup::StagingIsWorkingFolder
        << QStringList{refused + QStringLiteral("就是工作文件夹（settings.ini所在） {sample}")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    QTest::newRow("staging folder holds the installer framework")
        << false << Setup::StagingAboveInstallerFramework
        << QStringList{refused + QStringLiteral("包含QT bin目录 {sample}/tools/qt-bin")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb1");
    // Runs after a complete run, so the folder holds a whole release. Everything but the marked
    // file must go, which is why the count in the line is 1. The settings are saved by then, but
    // neither template nor installer may follow.
    QTest::newRow("a file of an earlier run refuses to go: nothing is built over it")
        << true << Setup::StagingHoldsLockedFile
        << QStringList{QStringLiteral("清空{staging}失败：1 个文件或文件夹未能删除")} << true
        << StagingAfter::LockedFileOnly << false << QString();
    QTest::newRow("read-only package.xml template is still stamped")
        << false << Setup::ReadOnlyTemplate
        << QStringList{emptied, QStringLiteral("修改package.xml完成"), anyLines,
                       QStringLiteral("打包完成,可上传至服务器")}
        << true << StagingAfter::Complete << true << QString();
    // A missing payload file does not stop the run: both installers are still expected. The failed
    // step is named in the last line and the upload stays off, so an incomplete release cannot be
    // sent from the window.
    QTest::newRow("a payload file missing from the build")
        << false << Setup::PayloadFileMissing
        << QStringList{emptied, QStringLiteral("修改package.xml完成"), anyLines,
                       QStringLiteral("打包未完成，失败的步骤：copy PhotoScrubber.exe")}
        << true << StagingAfter::Complete << false << QString();
    // The version is asked for before anything is removed, so the previous
    // release survives a source tree without one.
    QTest::newRow("a tag that cannot be part of a file name")
        << true << Setup::TagUnfitForFileName
        << QStringList{QStringLiteral("源代码版本不能用于文件名：release/7")} << true
        << StagingAfter::Untouched << false << QString();
    // What the run reads is looked for before anything is removed, so an
    // earlier tree survives a wrong path.
    QTest::newRow("source tree without installer templates")
        << true << Setup::NoInstallerTemplates
        << QStringList{QStringLiteral("找不到安装程序模板：{sample}/source/AuxiliaryProgram/Installer/config/config.xml"),
                       QStringLiteral("找不到安装程序模板：{sample}/source/AuxiliaryProgram/Installer/packages")}
        << false << StagingAfter::Untouched << false << QStringLiteral("pb3");
    QTest::newRow("a mistyped project path")
        << true << Setup::MistypedProject << QStringList{QStringLiteral("找不到KORPA.pro：{sample}/source/KORPA-old.pro")}
        << false << StagingAfter::Untouched << false << QStringLiteral("pb3");
    // The same early check covers the folders that go into the package, not just the templates.
    QTest::newRow("a payload folder missing from the source tree")
        << true << Setup::NoTranslations << QStringList{QStringLiteral("找不到文件夹：{sample}/source/translations")}
        << false << StagingAfter::Untouched << false << QStringLiteral("pb3");
    // The template is read before anything is emptied; the reason names it.
    const QString packageXmlTemplate =
        QStringLiteral("原因：{sample}/source/AuxiliaryProgram/Installer/packages/Starlingcraft/meta/package.xml");
    QTest::newRow("packages template without Starlingcraft/meta")
        << false << Setup::NoMetaFolder << QStringList{QStringLiteral("无法打开package.xml"), packageXmlTemplate + anyText}
        << false << StagingAfter::Untouched << false << QStringLiteral("pb3");
    QTest::newRow("package.xml not well-formed")
        << false << Setup::BrokenPackageXml
        << QStringList{QStringLiteral("无法解析package.xml"), packageXmlTemplate + anyText} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb3");
    // Git's own reason follows the line.
    QTest::newRow("source tree is no git repository")
        << true << Setup::NoRepository << QStringList{versionFailed, anyLines} << true
        << StagingAfter::Untouched << false << QString();
    // Here the reason comes before the failure line, not after it, because git could not be
    // started and had nothing to say itself.
    QTest::newRow("git not on the search path")
        << true << Setup::GitNotOnSearchPath
        << QStringList{QStringLiteral("Git command timed out or failed."), versionFailed} << true
        << StagingAfter::Untouched << false << QString();
    QTest::newRow("complete run")
        << false << Setup::Nothing
        << QStringList{emptied, QStringLiteral("修改package.xml完成"), anyLines,
                       QStringLiteral("打包完成,可上传至服务器")}
        << true << StagingAfter::Complete << true << QString();
    // The second run has to clear away a full release that the first one made, not just the two
    // small files of the fixture.
    QTest::newRow("complete run after a complete run")
        << true << Setup::Nothing
        << QStringList{emptied, QStringLiteral("修改package.xml完成"), anyLines,
                       QStringLiteral("打包完成,可上传至服务器")}
        << true << StagingAfter::Complete << true << QString();
    // The setup breaks the template in the source tree, so the stamped copy in the staging folder
    // is not touched by it. The upload button was enabled by the first run and has to be off after
    // the failed one, even though the earlier installers are still there.
    QTest::newRow("failed run after a complete run: the previous output stays")
        << true << Setup::BrokenPackageXml
        << QStringList{QStringLiteral("无法解析package.xml"), packageXmlTemplate + anyText} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb3");
    QTest::newRow("no project file after a complete run")
        << true << Setup::NoProject << QStringList{QStringLiteral("请先选择KORPA.pro")} << false
        << StagingAfter::Untouched << false << QStringLiteral("pb3");
}

// The steps depend on their order: the optional first run, then the row's setup, then the listing
// of the folder, then the click. A listing taken before the setup would count the setup's own
// changes as the run's.
void PackagingRunTest::everyExitLeavesItsLinesFilesAndButtons()
{
    QFETCH(bool, afterCompleteRun);
    QFETCH(Setup, setup);
    QFETCH(QStringList, lines);
    QFETCH(bool, settingsSaved);
    QFETCH(StagingAfter, stagingAfter);
    QFETCH(bool, uploadEnabled);
    QFETCH(QString, focused);

    RunFixture fixture;
    QVERIFY(fixture.isActive());
    if (afterCompleteRun) {
        // The first run has saved its folders, which would make the later check for folder/package
        // succeed whatever the second run does. The file is therefore put back to the two values
        // the fixture starts with, and the block's end makes sure they are written.
        fixture.package();
        QVERIFY(fixture.button("pb_upload")->isEnabled());
        QFile::remove(settingsFilePath());
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(pluginServerKey(), fixture.sample().pluginServer());
        settings.setValue(installerVerifyKey(), false);
    }
    if (!fixture.apply(setup))
        QSKIP("this machine cannot make the fixture (links or the immutable mark)");

    // The text as typed goes into the expected lines, while an empty one is replaced by the
    // current folder for the listing only.
    const QString typedStaging = fixture.lineEdit("le1")->text();
    const QString stagingOnDisk = typedStaging.isEmpty() ? QDir::currentPath() : typedStaging;
    const QStringList treeBefore = treeOf(stagingOnDisk);
    // The fetched list is this row's own copy, so filling in the tokens here does not change the
    // table.
    for (QString &line : lines) {
        line.replace(stagingToken, typedStaging);
        line.replace(sampleToken, fixture.sample().folder());
        // The tool check names the path it looked at in the system's own form.
        if (line.contains(nowhereToken))
            line = QDir::toNativeSeparators(line.replace(nowhereToken, fixture.sample().folder() + QStringLiteral("/nowhere")));
    }

    QStringList appended;
    // The search path leads to an empty folder just for this click. Both objects end with the
    // block, withoutGit before the folder it points to.
    if (setup == Setup::GitNotOnSearchPath) {
        const QTemporaryDir noTools;
        const SearchPath withoutGit(noTools.path());
        appended = fixture.package();
    } else {
        appended = fixture.package();
    }

    const QStringList runLines = withoutCopyLines(appended);
    QVERIFY2(matchesFrom(runLines, 0, lines, 0),
             qPrintable(QStringLiteral("lines appended:\n%1").arg(runLines.join(QLatin1Char('\n')))));

    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // The fixture leaves this key out of the file, so finding it means that the click under test
    // wrote it.
    QCOMPARE(settings.contains(QStringLiteral("folder/package")), settingsSaved);
    if (settingsSaved) {
        QCOMPARE(settings.value(QStringLiteral("folder/package")).toString(), typedStaging);
        QCOMPARE(settings.value(QStringLiteral("env/qt")).toString(), fixture.lineEdit("leqt")->text());
    }

    const QByteArray packageXml = FileTree::readFile(fixture.staging(QStringLiteral("packages/Starlingcraft/meta/package.xml")));
    switch (stagingAfter) {
    // Compares names and sizes with the listing taken just before the click, so neither a removed
    // nor an added file goes unnoticed.
    case StagingAfter::Untouched:
        QCOMPARE(treeOf(stagingOnDisk), treeBefore);
        break;
    case StagingAfter::Emptied:
        QCOMPARE(treeOf(fixture.staging()), QStringList());
        break;
    case StagingAfter::TemplatesCopied:
        QVERIFY(!QFileInfo::exists(fixture.staging(QStringLiteral("leftover.txt"))));
        QVERIFY(!QFileInfo::exists(fixture.staging(QStringLiteral("output"))));
        QVERIFY(QFileInfo::exists(fixture.staging(QStringLiteral("config/config.xml"))));
        QVERIFY(QFileInfo(fixture.staging(QStringLiteral("packages/Starlingcraft/data"))).isDir());
        QVERIFY(!QFileInfo::exists(fixture.staging(QStringLiteral("packages/Starlingcraft/data/Starlingcraft.exe"))));
        QCOMPARE(packageXml, FileTree::readFile(fixture.sample().folder() + QLatin1Char('/') + templatePackageXml));
        break;
    // The marked file is one byte long, hence the 1 after its name.
    case StagingAfter::LockedFileOnly:
        QCOMPARE(treeOf(fixture.staging()), QStringList{QStringLiteral("leftover.txt 1")});
        break;
    // The new version must show up in three places: in package.xml and in the names of both
    // installers. The two files planted by the fixture must be gone, which proves that the folder
    // was emptied and not just written over.
    case StagingAfter::Complete:
        QVERIFY(!QFileInfo::exists(fixture.staging(QStringLiteral("leftover.txt"))));
        // A read-only template must not leave the next run a file it cannot remove.
        QVERIFY(QFile::permissions(fixture.staging(QStringLiteral("packages/Starlingcraft/meta/package.xml")))
                    .testFlag(QFileDevice::WriteOwner));
        QVERIFY(!QFileInfo::exists(fixture.staging(QStringLiteral("output/offline_installer_V1.5.0"))));
        QVERIFY(packageXml.contains("<Version>V1.5.2.3.4</Version>"));
        QVERIFY(packageXml.contains("<ReleaseDate>" + QDate::currentDate().toString(Qt::ISODate).toLatin1()
                                    + "</ReleaseDate>"));
        QVERIFY(QFileInfo::exists(fixture.staging(QStringLiteral("output/online_installer_V1.5.2.3.4"))));
        QVERIFY(QFileInfo::exists(fixture.staging(QStringLiteral("output/offline_installer_V1.5.2.3.4"))));
        break;
    }

    // Holds for every row: whatever ended the run, the user must be able to start the next one.
    QVERIFY(fixture.button("pb_package")->isEnabled());
    QCOMPARE(fixture.button("pb_upload")->isEnabled(), uploadEnabled);
    if (!focused.isEmpty()) {
        // The focus widget is null when no widget of the application has the focus, so this guards
        // the call on the next line.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    }
}

// Clicks reach the window while the run is at work; neither a second run
// nor an upload may start from there.
void PackagingRunTest::runKeepsBothButtonsDisabledUntilItEnds()
{
    RunFixture fixture;
    QVERIFY(fixture.isActive());
    // A first complete run turns the upload button on. Without it the button would be off anyway,
    // and finding it off during the second run would prove nothing.
    fixture.package();
    QVERIFY(fixture.button("pb_upload")->isEnabled());

    const QString emptied = QStringLiteral("清空%1完成").arg(fixture.staging());
    const QString completed = QStringLiteral("打包完成,可上传至服务器");
    bool insideRun = false;
    // These start with the values that fail, so a timer that never fires cannot pass for success.
    bool packageEnabled = true;
    bool uploadEnabled = true;
    // Fires at the first event pass after the click, while the run is at work.
    QTimer::singleShot(0, &fixture.window(), [&] {
        // The console still shows the first run's closing line. A count of 1 means that the second
        // run has not written its own yet; 2 would mean that the timer came too late to see
        // anything.
        insideRun = fixture.consoleText().split(QLatin1Char('\n')).count(completed) == 1;
        packageEnabled = fixture.button("pb_package")->isEnabled();
        uploadEnabled = fixture.button("pb_upload")->isEnabled();
        // The button should be disabled, so this click must have no effect. If it did start a run,
        // the line for the emptied folder would turn up more than once.
        QTest::mouseClick(fixture.button("pb_package"), Qt::LeftButton);
    });
    const QStringList lines = fixture.package();

    QVERIFY(insideRun);
    QVERIFY(!packageEnabled);
    QVERIFY(!uploadEnabled);
    // package() returns only what was added since its own click, so the first run's line is not
    // counted here.
    QCOMPARE(lines.count(emptied), 1);
    QCOMPARE(lines.last(), QStringLiteral("打包完成,可上传至服务器"));
    QVERIFY(fixture.button("pb_package")->isEnabled());
    QVERIFY(fixture.button("pb_upload")->isEnabled());
}

void PackagingRunTest::packageClickReturnsAtOnceAndTheLogFileKeepsTheRun()
{
    RunFixture fixture;
    QVERIFY(fixture.isActive());
    // Long enough that a click which waited for the run would see its end.
    fixture.sample().tools().setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("sleep 1000"));
    const QString logs = QDir::current().filePath(QStringLiteral("logs"));
    // Taken before the click, so that log files already there can be told from the one this run
    // writes.
    const QStringList logsBefore = QDir(logs).entryList(QDir::Files);

    // A bare click instead of package(), which returns only after the run and would hide whether
    // the click itself came back early.
    QTest::mouseClick(fixture.button("pb_package"), Qt::LeftButton);
    const QString atReturn = fixture.consoleText();
    QVERIFY(!fixture.button("pb_package")->isEnabled());
    QVERIFY(!atReturn.contains(QStringLiteral("windeployqt success.")));
    waitForWindowWork(fixture.window());

    const QStringList console = fixture.consoleText().split(QLatin1Char('\n'));
    QCOMPARE(console.last(), QStringLiteral("打包完成,可上传至服务器"));
    QStringList newLogs = QDir(logs).entryList(QDir::Files);
    for (const QString &old : logsBefore)
        newLogs.removeAll(old);
    QCOMPARE(newLogs.size(), 1);
    QVERIFY(newLogs.first().endsWith(QLatin1String("-package.log")));
    // Carriage returns are dropped so that the lines compare equal whichever line ending the file
    // has. Skipping empty parts removes the empty piece that a final newline would leave.
    const QStringList logged = QString::fromUtf8(FileTree::readFile(QDir(logs).filePath(newLogs.first())))
                                   .remove(QLatin1Char('\r'))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header first, for whoever reads the file later.
    const int runStart = logged.indexOf(QStringLiteral("清空%1完成").arg(fixture.staging()));
    // indexOf gives -1 when the line is missing and 0 when nothing stands before it, so this asks
    // for the line and for at least one header line, which header.first() below relies on.
    QVERIFY(runStart > 0);
    const QStringList header = logged.mid(0, runStart);
    // The version macro is joined to the text at compile time, so it must expand to a string
    // literal.
    QCOMPARE(header.first(), QStringLiteral("Starlingcraft发布助手 " RELEASE_ASSISTANT_VERSION));
    QVERIFY(header.contains(QStringLiteral("启动方式：窗口")));
    QVERIFY(header.contains(QStringLiteral("打包文件夹：") + fixture.staging()));
    // Then the run's lines, every one, in the console's order; the console
    // holds the tool check of the window's start before them.
    const QStringList runLines = logged.mid(runStart);
    // Compares the tail of the console. With 40 console lines and 35 run lines, the comparison
    // starts at line index 5, and the first five are the window's own from before the run.
    QCOMPARE(console.mid(console.size() - runLines.size()), runLines);
}

void PackagingRunTest::closingTheWindowDuringARunAsksFirst_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("no: the run goes on to its end") << false;
    QTest::newRow("yes: the run stops and the window closes") << true;
}

// Everything happens inside the package() call: while it waits for the run, a timer notices that
// the tool has started, closes the window and answers the question. The checks afterwards look at
// what was recorded on the way.
void PackagingRunTest::closingTheWindowDuringARunAsksFirst()
{
    QFETCH(bool, quit);

    RunFixture fixture;
    QVERIFY(fixture.isActive());
    // Otherwise closing the only window would ask the application to quit while the test still
    // needs its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    StandInTools &tools = fixture.sample().tools();
    // Long enough to be closed while it runs, short enough for a run that
    // is let go on.
    tools.setMode(QStringLiteral("windeployqt.exe"), QStringLiteral("sleep 1500"));

    QString question;
    QMessageBox::StandardButton defaultAnswer = QMessageBox::NoButton;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (tools.calls(QStringLiteral("windeployqt.exe")).isEmpty())
            return;
        // Stopped first, because the question box runs an event loop of its own in which this
        // timer would fire again and close the window a second time.
        closer.stop();
        // The question box is modal: it is answered from inside its own loop.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Without a box nothing is recorded, and the comparison of the question's text below
            // fails instead of the test crashing on a null pointer.
            if (!box)
                return;
            question = box->text();
            defaultAnswer = box->standardButton(box->defaultButton());
            box->button(quit ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Comes after the answer is queued: close() does not return while the question is open, so
        // anything placed after it would be too late to answer.
        fixture.window().close();
    });
    // Has to be started before package(), which blocks until the run is over.
    closer.start();
    const QStringList lines = fixture.package();

    QCOMPARE(question, QStringLiteral("打包正在进行，确定要退出吗？"));
    // No is the default, so pressing Enter by reflex does not throw a run away.
    QCOMPARE(defaultAnswer, QMessageBox::No);
    // Checked for both answers: stopping the tool on request must not be reported as a timeout or
    // a crash, and a run that goes on must not suffer from the time the question was open.
    QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("timed out")), qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains(QStringLiteral("process exit crash")));
    if (quit) {
        QCOMPARE(lines.last(), QStringLiteral("打包已取消"));
        QVERIFY(!lines.contains(QStringLiteral("windeployqt success.")));
        // Nothing after the stopped tool: no copy, no other tool.
        QVERIFY(!QFileInfo::exists(fixture.staging(QStringLiteral("packages/Starlingcraft/data/translations"))));
        // These tools come later in a run, so an empty call list for each shows that the cancel
        // ended the whole run and not just the tool that was at work.
        for (const char *tool : {"robocopy", "repogen", "binarycreator.exe"})
            QVERIFY2(tools.calls(QLatin1String(tool)).isEmpty(), tool);
        QVERIFY(!fixture.window().isVisible());
        QVERIFY(!fixture.button("pb_upload")->isEnabled());
    } else {
        // After a no, the tool finishes as usual and the run reaches its normal end, with the
        // window still open and the upload allowed.
        QVERIFY(lines.contains(QStringLiteral("windeployqt success.")));
        QCOMPARE(lines.last(), QStringLiteral("打包完成,可上传至服务器"));
        QVERIFY(fixture.window().isVisible());
        QVERIFY(fixture.button("pb_upload")->isEnabled());
    }
}

// Creates the application object and runs the slots. The .moc include below is needed because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(PackagingRunTest)
#include "tst_packagingrun.moc"
