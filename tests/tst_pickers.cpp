/*
 * Checks the folders in which the file pickers open, what their dialogs show, and what a cancelled
 * or accepted choice leaves behind. The tests of the start folder call the walking functions
 * directly. The others click a button of a real window while a DialogAnswer, set up before the
 * click, answers the dialog from a timer. The click returns once the dialog has closed, so the
 * recorded dialog, the console and the field are read after it. The last test goes on to run the
 * packaging, where the staging folder is accepted or refused.
 */
#include "app/MainWindow.h"
#include "app/PickerStartFolders.h"
#include "settings/AppSettings.h"
#include "support/FileTree.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"
#include "support/WorkingFolder.h"
#include "tools/LogConsole.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

namespace {

// What a file dialog showed the operator.
struct ShownDialog
{
    // Tells a dialog that never appeared from one whose values happen to equal the defaults, so
    // tests check it before the other fields.
    bool shown = false;
    QString caption;
    QString startFolder;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    QStringList nameFilters;
    // This and the modality start as the opposite of what the tests expect, so a value that was
    // not recorded cannot pass.
    bool hasParent = true;
    Qt::WindowModality modality = Qt::NonModal;
};

// Answers the next modal file dialog the way an operator would, from the
// event loop the dialog runs. Anything modal that follows (a message box about
// a file that was not found, a dialog the answer did not close) is closed and
// noted, so a wrong answer fails the test instead of hanging it.
class DialogAnswer
{
public:
    // Has to be created before the click that opens the dialog, because that click blocks in the
    // dialog's own event loop, where the timer still fires. The lambda holds this object's
    // address; the QTimer member rules out copying, and the connection ends with the timer.
    explicit DialogAnswer(std::function<void(QFileDialog &)> answer)
        : m_answer(std::move(answer))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerModalWidget(); });
        m_poll.start();
    }

    const ShownDialog &shown() const { return m_shown; }
    const QStringList &leftOpen() const { return m_leftOpen; }

private:
    void answerModalWidget()
    {
        QWidget *const modal = QApplication::activeModalWidget();
        // Ticks before the dialog is up, or after it has closed, find nothing to do and wait for
        // the next one.
        if (!modal || !modal->isVisible())
            return;
        auto *const dialog = qobject_cast<QFileDialog *>(modal);
        // Just the first file dialog gets the answer. If that answer does not close it, a later
        // tick finds the same dialog with shown already set and takes the path below, which
        // rejects it and lists it as left open.
        if (dialog && !m_shown.shown) {
            m_shown.shown = true;
            m_shown.caption = dialog->windowTitle();
            // The state is read before the answer runs, since typing a path or closing the dialog
            // could change it.
            m_shown.startFolder = dialog->directory().absolutePath();
            m_shown.fileMode = dialog->fileMode();
            m_shown.dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            m_shown.nameFilters = dialog->nameFilters();
            m_shown.hasParent = dialog->parentWidget() != nullptr;
            m_shown.modality = dialog->windowModality();
            m_answer(*dialog);
            return;
        }
        // Class name and title together make the failure message say which window was in the way.
        m_leftOpen.append(QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ')
                          + modal->windowTitle());
        // Called by name, so it works for a message box as well as a file dialog without casting
        // to either.
        QMetaObject::invokeMethod(modal, "reject");
    }

    std::function<void(QFileDialog &)> m_answer;
    QTimer m_poll;
    ShownDialog m_shown;
    QStringList m_leftOpen;
};

// Section -1 is the text after the last line break: "a\nb" gives "b". Text without a break comes
// back whole.
QString consoleLastLine(const MainWindow &window)
{
    return LogConsole::attachedTo(window.findChild<QTextBrowser *>(QStringLiteral("textBrowser")))
        ->text()
        .section(QLatin1Char('\n'), -1);
}

} // namespace

class PickersTest : public QObject
{
    Q_OBJECT

private slots:
    void productStartFolderWalk_data();
    void productStartFolderWalk();
    void projectStartFolderGoesFourLevelsUp();
    void walkStopsAtTheRootOfAShallowFolder();
    void pickerShowsItsDialogAndCancelChangesNothing_data();
    void pickerShowsItsDialogAndCancelChangesNothing();
    void chosenPathLandsInItsFieldWithItsLine_data();
    void chosenPathLandsInItsFieldWithItsLine();
    void pickedStagingFolderIsKeptOnlyOnceTheGuardAcceptsIt_data();
    void pickedStagingFolderIsKeptOnlyOnceTheGuardAcceptsIt();
};

void PickersTest::productStartFolderWalk_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected"); // relative to the folder three levels up

    // An entry that ends in a slash is made as a folder, one without as a file. Here both steps
    // down succeed: first Starlingcraft, then release inside it.
    QTest::newRow("Starlingcraft/release three levels up")
        << QStringList{"Starlingcraft/release/", "Starlingcraft/debug/"} << "Starlingcraft/release";
    QTest::newRow("Starlingcraft without release") << QStringList{"Starlingcraft/"} << "Starlingcraft";
    QTest::newRow("neither") << QStringList() << "";
    // The two steps down are independent. With Starlingcraft missing the walk stays at the top
    // folder and still tries release there.
    QTest::newRow("release without Starlingcraft is entered from where the walk stands")
        << QStringList{"release/"} << "release";
    QTest::newRow("Starlingcraft that is a file is skipped")
        << QStringList{"Starlingcraft", "release/"} << "release";
}

void PickersTest::productStartFolderWalk()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);

    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    // The starting folder is added in each row so that it exists. From build/bin/release, three
    // steps up pass build/bin and build and end at the tree's own folder.
    QVERIFY(createEntries(tree.path(), entries + QStringList{"build/bin/release/"}));

    const QString start = productPickerStartFolder(tree.filePath("build/bin/release"));

    // An empty expectation stands for the tree's folder itself, written without a trailing slash.
    QCOMPARE(start, expected.isEmpty() ? tree.path() : tree.filePath(expected));
}

void PickersTest::projectStartFolderGoesFourLevelsUp()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    // The start lies four levels deep, so the walk ends beside KORPA.pro. The
    // Starlingcraft/release folder there must not draw it further down, as it would the product
    // walk.
    QVERIFY(createEntries(tree.path(), {"KORPA.pro", "Starlingcraft/release/", "a/build/bin/release/"}));

    QCOMPARE(projectPickerStartFolder(tree.filePath("a/build/bin/release")), tree.path());
}

void PickersTest::walkStopsAtTheRootOfAShallowFolder()
{
    // One level below the root: every step up past the root is skipped.
    const QString root = QDir::rootPath();
    // Takes the first part of the temporary path: "/var/tmp" gives "var", which becomes "/var"
    // behind the root "/".
    const QString shallow = root + QDir::tempPath().section(QLatin1Char('/'), 1, 1);
    // The product walk would enter either of these and end below the root, so the expectation
    // could not hold on such a machine.
    if (QFileInfo::exists(root + QStringLiteral("Starlingcraft")) || QFileInfo::exists(root + QStringLiteral("release")))
        QSKIP("this machine has a Starlingcraft or release folder at its root");

    QCOMPARE(productPickerStartFolder(shallow), root);
    QCOMPARE(projectPickerStartFolder(shallow), root);
    QCOMPARE(projectPickerStartFolder(root), root);
}

void PickersTest::pickerShowsItsDialogAndCancelChangesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("choosesFolder");
    QTest::addColumn<QStringList>("nameFilters");
    // Empty where the start folder cannot be seen here: "D:/" names no
    // folder on this platform, and the dialog then falls back to another.
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("cancelLine");

    // The expected folders come from the same functions that the walk tests check against real
    // trees. Here it is only the link from the button to the function that is tested, starting at
    // the application's own folder.
    const QString appFolder = QCoreApplication::applicationDirPath();
    QTest::newRow("staging folder") << "pb1" << "le1" << "选择打包文件夹" << true
                                    << QStringList() << "" << "取消选择打包文件夹";
    QTest::newRow("product executable")
        << "pb2" << "le2" << "Open File" << false
        << QStringList{"Starlingcraft (Starlingcraft.exe)"} << productPickerStartFolder(appFolder)
        << "取消选择Starlingcraft.exe";
    QTest::newRow("project file") << "pb3" << "le3" << "Open File" << false
                                  << QStringList{"KORPA (KORPA.pro)"} << projectPickerStartFolder(appFolder)
                                  << "取消选择KORPA.pro";
}

void PickersTest::pickerShowsItsDialogAndCancelChangesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    QFETCH(bool, choosesFolder);
    QFETCH(QStringList, nameFilters);
    QFETCH(QString, startFolder);
    QFETCH(QString, cancelLine);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(createEntries(folder.path(), {"elsewhere/"}));
    MainWindow window;
    auto *const target = window.findChild<QLineEdit *>(field);
    // The preset path serves two checks: the picker must not open there, and a cancelled dialog
    // must leave it in the field.
    target->setText(folder.path("elsewhere"));

    // Stays alive until the end of the test, as the results are read from it after the click.
    DialogAnswer answer([](QFileDialog &dialog) { dialog.reject(); });
    QTest::mouseClick(window.findChild<QPushButton *>(button), Qt::LeftButton);

    const ShownDialog &shown = answer.shown();
    QVERIFY(shown.shown);
    QCOMPARE(answer.leftOpen(), QStringList());
    QCOMPARE(shown.caption, caption);
    // Only existing files, or folders shown without their files.
    QCOMPARE(shown.fileMode != QFileDialog::ExistingFile, choosesFolder);
    QCOMPARE(shown.dirsOnly, choosesFolder);
    // The folder row has no filters of its own to expect, so whatever its dialog reports is left
    // uncompared.
    if (!choosesFolder)
        QCOMPARE(shown.nameFilters, nameFilters);
    // The field's folder is never where a picker starts.
    QVERIFY(shown.startFolder != folder.path("elsewhere"));
    if (!startFolder.isEmpty())
        QCOMPARE(shown.startFolder, startFolder);
    QVERIFY(!shown.hasParent);
    QCOMPARE(shown.modality, Qt::ApplicationModal);

    QCOMPARE(consoleLastLine(window), cancelLine);
    QCOMPARE(target->text(), folder.path("elsewhere"));
}

void PickersTest::chosenPathLandsInItsFieldWithItsLine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("line");

    // The names mix spaces and non-Latin characters, so a path that is cut or re-encoded on its
    // way to the field or the console shows up. The %1 is filled with the chosen path.
    QTest::newRow("staging folder") << "pb1" << "le1" << "暂存 目录/" << "打包文件夹设置为%1";
    QTest::newRow("product executable") << "pb2" << "le2" << "发布/release/Starlingcraft.exe"
                                        << "选择Starlingcraft.exe为%1";
    QTest::newRow("project file") << "pb3" << "le3" << "源码 树/KORPA.pro" << "选择KORPA.pro为%1";
}

void PickersTest::chosenPathLandsInItsFieldWithItsLine()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, line);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(createEntries(folder.path(), {entry}));
    QString chosen = folder.path(entry);
    // The slash merely told createEntries to make a folder. The field and the console line are
    // expected without it.
    if (chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    MainWindow window;

    // The path is captured by value, so the answer does not depend on the local variable. The
    // field named fileNameEdit belongs to Qt's own dialog, which is why main keeps native ones
    // away.
    DialogAnswer answer([chosen](QFileDialog &dialog) {
        // Typed into the file name field, as an operator may; the dialog takes
        // an absolute path there for folders and files alike.
        if (auto *const fileName = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            fileName->setText(chosen);
        // QFileDialog declares accept as protected, so it is reached by name through the
        // meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    QTest::mouseClick(window.findChild<QPushButton *>(button), Qt::LeftButton);

    QVERIFY(answer.shown().shown);
    QCOMPARE(answer.leftOpen(), QStringList());
    QCOMPARE(consoleLastLine(window), line.arg(chosen));
    QCOMPARE(window.findChild<QLineEdit *>(field)->text(), chosen);
}

void PickersTest::pickedStagingFolderIsKeptOnlyOnceTheGuardAcceptsIt_data()
{
    QTest::addColumn<QString>("picked");    // {sample}: the sample's folder, {source}: its source tree
    QTest::addColumn<QString>("refusal");  // after the folder in the refusal line; empty: accepted

    // The placeholders are filled in by the test, because the sample's folder does not exist yet
    // when the rows are built.
    QTest::newRow("the source tree") << "{source}" << QStringLiteral("就是源代码文件夹 {source}");
    QTest::newRow("a folder inside the source tree")
        << "{source}/AuxiliaryProgram" << QStringLiteral("位于源代码文件夹 {source} 之中");
    QTest::newRow("the build folder") << "{sample}/build" << QStringLiteral("就是Starlingcraft的构建文件夹 {sample}/build");
    QTest::newRow("the working folder") << "{sample}" << QStringLiteral("就是工作文件夹（settings.ini所在） {sample}");
    QTest::newRow("a folder that holds the tools")
        << "{sample}/tools" << QStringLiteral("包含QT bin目录 {sample}/tools/qt-bin");
    // No refusal text means that the run must finish and the folder must be stored.
    QTest::newRow("a new folder of its own") << "{sample}/new staging" << QString();
}

void PickersTest::pickedStagingFolderIsKeptOnlyOnceTheGuardAcceptsIt()
{
    QFETCH(QString, picked);
    QFETCH(QString, refusal);

    const QTemporaryDir root;
    SampleRelease sample(root.filePath(QStringLiteral("sample")));
    // The text is taken by value because replace changes the string in place. "{sample}/build"
    // becomes the build folder below this run's sample.
    const auto expanded = [&sample](QString text) {
        return text.replace(QStringLiteral("{source}"), sample.sourceTree())
            .replace(QStringLiteral("{sample}"), sample.folder());
    };
    const QString chosen = expanded(picked);
    // Qt's dialog does not accept a folder that does not exist, so the new one is made first. For
    // the others mkpath simply succeeds.
    QVERIFY(QDir().mkpath(chosen));
    SampleWindow window(sample);
    // Taken before the run, to show afterwards that a refused folder was not emptied.
    const QStringList sourceBefore = FileTree::filesBelow(sample.sourceTree());

    DialogAnswer answer([chosen](QFileDialog &dialog) {
        if (auto *const fileName = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            fileName->setText(chosen);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    QTest::mouseClick(window.window().findChild<QPushButton *>(QStringLiteral("pb1")), Qt::LeftButton);
    // Picking does not consult the guard: even an unsafe folder lands in the field. The decision
    // falls when the packaging starts.
    QCOMPARE(window.window().findChild<QLineEdit *>(QStringLiteral("le1"))->text(), chosen);
    window.package();

    // Read back from the settings file, not from the window. If nothing can be loaded, the default
    // locations take its place and the comparisons below fail instead of reading an empty
    // optional.
    const QString stored = loadToolLocations(settingsFilePath()).value_or(ToolLocations{}).stagingFolder;
    if (refusal.isEmpty()) {
        QCOMPARE(window.consoleLines().last(), QStringLiteral("打包完成,可上传至服务器"));
        QCOMPARE(stored, chosen);
        return;
    }
    // Passing both texts in one arg call fills the two places in a single pass, so a percent sign
    // in the path is not taken for a placeholder.
    QCOMPARE(window.consoleLines().last(),
             QStringLiteral("打包文件夹不安全，不能清空：%1 %2").arg(chosen, expanded(refusal)));
    // The next start still offers the folder the guard last accepted.
    QCOMPARE(stored, sample.stagingFolder());
    QCOMPARE(FileTree::filesBelow(sample.sourceTree()), sourceBefore);
}

// Written out instead of using QTest's macro, because the variable has to be gone before the
// QApplication constructor picks the platform theme.
int main(int argc, char *argv[])
{
    // The test answers Qt's own dialog; a desktop theme would bring a native one.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QApplication application(argc, argv);
    PickersTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pickers.moc"
