#include "app/MainWindow.h"
#include "app/QtChineseTexts.h"
#include "app/WindowFit.h"
#include "support/FormDefaultTools.h"
#include "support/WorkingFolder.h"
#include "tools/LogConsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <memory>

namespace {

// A working folder of its own, with the two tools where the form's default
// tool folders point: the window then opens as it does on a workstation
// with Qt installed, with the form's own texts in place.
class WorkstationFolder : public WorkingFolder
{
public:
    // path() may be used here because the base class is complete before the member is built. For
    // the same reason the tools are destroyed before the folder they were given.
    WorkstationFolder()
        : tools(path())
    {
    }

    FormDefaultTools tools;
};

// Searches the whole tree below the window and gives null when no object has both the name and the
// type T. Many callers use the result unchecked, so a wrong name ends the run instead of failing
// one row.
template<typename T = QWidget>
T *child(const QWidget &window, const QString &name)
{
    return window.findChild<T *>(name);
}

// Keyboard focus takes effect only in an active window, so tests that type or press Tab depend on
// this wait. It returns false on a timeout; callers wrap it in QVERIFY to stop there.
bool showAndActivate(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// init and cleanup run around each data row, not just each function, so a row may enable buttons
// or type into fields without touching the next one.
class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void objectsHaveTheirNamesAndClasses_data();
    void objectsHaveTheirNamesAndClasses();
    void freshWindowAsTheOperatorMeetsIt();
    void textsAndPlaceholders_data();
    void textsAndPlaceholders();
    void onlyTheToolFoldersAcceptTyping_data();
    void onlyTheToolFoldersAcceptTyping();
    void pathFieldsSitInRowsBesideTheirButtons();
    void tabFollowsCreationOrder_data();
    void tabFollowsCreationOrder();
    void everyPushButtonTurnsGreyUnderTheMouse();
    void everyWidgetTakesTheWindowFont();
    void firstPlaceKeepsTheWholeWindowOnTheScreen_data();
    void firstPlaceKeepsTheWholeWindowOnTheScreen();
    void qtsOwnButtonsSpeakChinese();

private:
    // Declared before the window so that, members being destroyed in reverse order, the folder
    // goes last here too, as in cleanup.
    std::unique_ptr<WorkstationFolder> m_folder;
    std::unique_ptr<MainWindow> m_window;
};

void FormTest::init()
{
    m_folder = std::make_unique<WorkstationFolder>();
    // QSKIP also returns from init, so no window is made without its tools.
    if (!m_folder->tools.ready())
        QSKIP("no Qt in C:\\Qt, where the form's default tool folders point, and the test writes none there");
    m_window = std::make_unique<MainWindow>();
}

// The window goes first because it was opened on the folder's contents. Both resets do nothing on
// empty pointers.
void FormTest::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

void FormTest::objectsHaveTheirNamesAndClasses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    // The list mixes widgets and layouts; both are QObjects and are looked up the same way.
    const QList<QPair<const char *, const char *>> objects{
        {"commonBackgroundWidget", "QWidget"}, {"verticalLayout", "QVBoxLayout"},
        {"centralWidget", "QWidget"},          {"verticalLayout_2", "QVBoxLayout"},
        {"groupBox_2", "QGroupBox"},           {"horizontalLayout_2", "QHBoxLayout"},
        {"leqt", "QLineEdit"},                 {"leqtifw", "QLineEdit"},
        {"pushButton", "QPushButton"},         {"groupBox", "QGroupBox"},
        {"gridLayout", "QGridLayout"},         {"horizontalLayout_3", "QHBoxLayout"},
        {"checkBox_1", "QCheckBox"},           {"checkBox_2", "QCheckBox"},
        {"le2", "QLineEdit"},                  {"le1", "QLineEdit"},
        {"pb2", "QPushButton"},                {"pb1", "QPushButton"},
        {"pb3", "QPushButton"},                {"le3", "QLineEdit"},
        {"textBrowser", "QTextBrowser"},       {"horizontalLayout", "QHBoxLayout"},
        {"pb_package", "QPushButton"},         {"pb_upload", "QPushButton"},
    };
    for (const auto &object : objects)
        QTest::newRow(object.first) << object.first << object.second;
}

void FormTest::objectsHaveTheirNamesAndClasses()
{
    QFETCH(QString, name);
    QFETCH(QString, className);

    // Searched as QObject because layouts are not widgets and child() with its default type would
    // miss them.
    const QList<QObject *> found = m_window->findChildren<QObject *>(name);
    // One hit exactly: none means a lost name, two an ambiguous one. It also guards the first()
    // below.
    QCOMPARE(found.size(), 1);
    // className() names the exact class, so a subclass with its own Q_OBJECT would not pass as its
    // base.
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
}

// Looks at the window as constructed, before it is shown or anything is clicked.
void FormTest::freshWindowAsTheOperatorMeetsIt()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Starlingcraft发布助手 - 内部使用"));
    // The form's size where the screen has room for it (the test's screen
    // may be smaller).
    const QRect available = m_window->screen()->availableGeometry();
    QCOMPARE(m_window->size(), firstWindowGeometry(QSize(1160, 653), available).size());
    // The main window's central widget is the one named "commonBackgroundWidget"; the object named
    // "centralWidget" is a different one inside the form.
    QCOMPARE(m_window->centralWidget(), child(*m_window, "commonBackgroundWidget"));
    // Searched with findChild because QMainWindow's menuBar() and statusBar() create the bar when
    // there is none, which would spoil the check.
    QVERIFY(!m_window->findChild<QMenuBar *>());
    QVERIFY(!m_window->findChild<QToolBar *>());
    QVERIFY(!m_window->findChild<QStatusBar *>());

    QVERIFY(child(*m_window, "pb_package")->isEnabled());
    QVERIFY(!child(*m_window, "pb_upload")->isEnabled());
    QVERIFY(child<QCheckBox>(*m_window, "checkBox_1")->isChecked());
    QVERIFY(child<QCheckBox>(*m_window, "checkBox_2")->isChecked());
    QVERIFY(child<QTextBrowser>(*m_window, "textBrowser")->isReadOnly());
    // Without settings.ini the one line says where the values come from.
    QCOMPARE(LogConsole::attachedTo(child<QTextBrowser>(*m_window, "textBrowser"))->text(),
             QStringLiteral("找不到设置文件%1，使用默认设置")
                 .arg(QDir::toNativeSeparators(QDir::current().absoluteFilePath(QStringLiteral("settings.ini")))));
}

void FormTest::textsAndPlaceholders_data()
{
    QTest::addColumn<QString>("name");
    // A byte array, since QObject::property takes its name as a plain char string.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("expected");

    QTest::newRow("groupBox_2 title") << "groupBox_2" << QByteArray("title") << "QT环境";
    QTest::newRow("leqt text") << "leqt" << QByteArray("text") << "C:\\Qt\\5.15.2\\msvc2019_64\\bin";
    QTest::newRow("leqt placeholder") << "leqt" << QByteArray("placeholderText") << "qmake bin目录";
    QTest::newRow("leqtifw text") << "leqtifw" << QByteArray("text") << "C:\\Qt\\QtIFW-4.8.1\\bin";
    QTest::newRow("leqtifw placeholder") << "leqtifw" << QByteArray("placeholderText") << "QtIFW-4.8.1 bin目录";
    QTest::newRow("pushButton text") << "pushButton" << QByteArray("text") << "下载QtIFW";
    QTest::newRow("groupBox title") << "groupBox" << QByteArray("title") << "V21";
    QTest::newRow("checkBox_1 text") << "checkBox_1" << QByteArray("text") << "离线包";
    QTest::newRow("checkBox_2 text") << "checkBox_2" << QByteArray("text") << "在线包";
    // Empty text is part of the expectation: QLineEdit shows its placeholder only while it has no
    // text.
    QTest::newRow("le2 text") << "le2" << QByteArray("text") << "";
    QTest::newRow("le2 placeholder") << "le2" << QByteArray("placeholderText") << "编译完成待发布的Starlingcraft.exe";
    QTest::newRow("le1 text") << "le1" << QByteArray("text") << "D:\\package";
    QTest::newRow("le1 placeholder") << "le1" << QByteArray("placeholderText") << "打包暂存文件夹";
    QTest::newRow("pb2 text") << "pb2" << QByteArray("text") << "选择文件";
    QTest::newRow("pb1 text") << "pb1" << QByteArray("text") << "选择目录";
    QTest::newRow("pb3 text") << "pb3" << QByteArray("text") << "选择文件";
    QTest::newRow("le3 text") << "le3" << QByteArray("text") << "";
    QTest::newRow("le3 placeholder") << "le3" << QByteArray("placeholderText") << "源代码KORPA.pro";
    QTest::newRow("pb_package text") << "pb_package" << QByteArray("text") << "一键打包";
    QTest::newRow("pb_upload text") << "pb_upload" << QByteArray("text") << "一键上传到服务器";
}

void FormTest::textsAndPlaceholders()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, expected);

    const QWidget *const widget = child(*m_window, name);
    QVERIFY(widget);
    const QVariant value = widget->property(property.constData());
    // An unknown property gives an invalid QVariant whose toString() is empty, so without this
    // check the rows that expect "" would pass on a misspelt name.
    QVERIFY(value.isValid());
    QCOMPARE(value.toString(), expected);
}

void FormTest::onlyTheToolFoldersAcceptTyping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("typable");

    QTest::newRow("leqt") << "leqt" << true;
    QTest::newRow("leqtifw") << "leqtifw" << true;
    QTest::newRow("le1") << "le1" << false;
    QTest::newRow("le2") << "le2" << false;
    QTest::newRow("le3") << "le3" << false;
}

void FormTest::onlyTheToolFoldersAcceptTyping()
{
    QFETCH(QString, name);
    QFETCH(bool, typable);

    QVERIFY(showAndActivate(*m_window));
    auto *const field = child<QLineEdit>(*m_window, name);
    field->setFocus();
    // Puts the cursor behind the last character, so an accepted "x" lands at the end, where the
    // comparison expects it: "bin" becomes "binx".
    QTest::keyClick(field, Qt::Key_End);
    const QString before = field->text();

    QTest::keyClicks(field, QStringLiteral("x"));

    // A field closed to typing must keep its text, which for le2 and le3 means staying empty.
    QCOMPARE(field->text(), typable ? before + QLatin1Char('x') : before);
}

void FormTest::pathFieldsSitInRowsBesideTheirButtons()
{
    QVERIFY(showAndActivate(*m_window));
    // Maps to window coordinates, because positions relative to different parents cannot be
    // compared. The layouts must have placed the widgets first, hence the window is shown above.
    const auto centre = [this](const char *name) {
        const QWidget *const widget = child(*m_window, QLatin1String(name));
        return widget->mapTo(m_window.get(), widget->rect().center());
    };

    // The staging folder comes first on screen although le2 is created first.
    QVERIFY(centre("le1").y() < centre("le2").y());
    QVERIFY(centre("le2").y() < centre("le3").y());
    QVERIFY(centre("le3").y() < centre("checkBox_1").y());
    // Equal centres rather than equal tops, so a field and a button of different heights still
    // count as one row.
    for (const auto &row : {std::make_pair("le1", "pb1"), std::make_pair("le2", "pb2"), std::make_pair("le3", "pb3")}) {
        QCOMPARE(centre(row.second).y(), centre(row.first).y());
        QVERIFY(centre(row.first).x() < centre(row.second).x());
    }
    QCOMPARE(centre("checkBox_1").y(), centre("checkBox_2").y());
    QVERIFY(centre("checkBox_1").x() < centre("checkBox_2").x());
    QVERIFY(centre("textBrowser").y() < centre("pb_package").y());
    QCOMPARE(centre("pb_package").y(), centre("pb_upload").y());
}

void FormTest::tabFollowsCreationOrder_data()
{
    QTest::addColumn<bool>("uploadEnabled");
    QTest::addColumn<QStringList>("chain");

    // The order is that of creation, not of the screen: le2 comes before le1 here although it sits
    // below it.
    const QStringList untilPackage{"leqt", "leqtifw", "pushButton", "checkBox_1", "checkBox_2", "le2", "le1",
                                   "pb2", "pb1", "pb3", "le3", "textBrowser", "pb_package"};
    // Ends with the first name again to prove that Tab wraps round. A disabled button takes no
    // focus, so the chain has 14 names here and 15 with the upload button enabled.
    QTest::newRow("upload disabled") << false << untilPackage + QStringList{"leqt"};
    QTest::newRow("upload enabled") << true << untilPackage + QStringList{"pb_upload", "leqt"};
}

void FormTest::tabFollowsCreationOrder()
{
    QFETCH(bool, uploadEnabled);
    QFETCH(QStringList, chain);

    child(*m_window, "pb_upload")->setEnabled(uploadEnabled);
    QVERIFY(showAndActivate(*m_window));
    child(*m_window, chain.first())->setFocus();

    // The starting field is already counted, so a chain of 14 names takes 13 key presses.
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Bounded by the expected length: if focus gets stuck on one widget the loop still ends and
    // the comparison shows where it stopped.
    while (visited.size() < chain.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, chain);
}

void FormTest::everyPushButtonTurnsGreyUnderTheMouse()
{
    QVERIFY(showAndActivate(*m_window));
    const QWidget *const centralArea = child(*m_window, "centralWidget");
    const QList<QPushButton *> buttons = m_window->findChildren<QPushButton *>();
    // Fixes the number of buttons, so one added to the form makes this test fail until it is
    // considered here.
    QCOMPARE(buttons.size(), 6);

    for (QPushButton *button : buttons) {
        const QByteArray name = button->objectName().toLatin1();
        QVERIFY2(centralArea->isAncestorOf(button), name.constData());
        // pb_upload starts disabled, and a disabled button can be drawn in other colours.
        button->setEnabled(true);
        // A point inside the border and clear of the rounded corner and the text.
        const QPoint background(4, 4);

        // Must be taken before the mouse arrives, as the resting colour is what is checked here.
        QCOMPARE(button->grab().toImage().pixelColor(background), QColor(0xf3, 0xf3, 0xf4));
        QTest::mouseMove(button, button->rect().center());
        // Mouse moves are handled through the event loop, so the state is polled. Grabbing at once
        // could still catch the resting colour.
        QTRY_VERIFY2(button->underMouse(), name.constData());
        QCOMPARE(button->grab().toImage().pixelColor(background), QColor(0xd5, 0xd5, 0xd5));
        // Moves off the button again, so that the next one starts without hover.
        QTest::mouseMove(child(*m_window, "textBrowser"));
        QTRY_VERIFY2(!button->underMouse(), name.constData());
    }
}

void FormTest::everyWidgetTakesTheWindowFont()
{
    QVERIFY(showAndActivate(*m_window));
    QWidget *const background = child(*m_window, "commonBackgroundWidget");
    // Goes down to inner widgets, such as the text browser's viewport, which have no entry of
    // their own in the form.
    QList<QWidget *> styled = background->findChildren<QWidget *>();
    // findChildren does not include the object it is called on.
    styled.append(background);
    for (const QWidget *widget : qAsConst(styled)) {
        // family() gives the font asked for, not the one found, so the check holds where this font
        // is not installed. The class name serves as the message because inner widgets may lack a
        // useful object name.
        QVERIFY2(widget->font().family() == QStringLiteral("微软雅黑"), widget->metaObject()->className());
        QCOMPARE(widget->font().pointSize(), 12);
    }
}

// Expected sizes leave 16 pixels of width and 40 of height for the window frame, then take the
// smaller of that room and the designed size. For 1093x582 that is 1077x542, below 1160x653 both
// ways.
void FormTest::firstPlaceKeepsTheWholeWindowOnTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("expected");

    const QSize designed(1160, 653);
    QTest::newRow("large screen: the form's size") << QRect(0, 0, 1920, 1040) << designed;
    // 1366x768 at 125 %, a task bar of 40 pixels at the bottom.
    QTest::newRow("1366x768 at 125 %") << QRect(0, 0, 1093, 582) << QSize(1077, 542);
    // 1600x1000 at 150 %.
    QTest::newRow("1600x1000 at 150 %") << QRect(0, 0, 1067, 640) << QSize(1051, 600);
    // The area is 1220x720, leaving 1204x680, so the designed size fits. Its left edge at 1980
    // makes a position counted from 0 fail the containment check.
    QTest::newRow("task bar on the left, second screen")
        << QRect(1920 + 60, 0, 1280 - 60, 720) << QSize(1160, 653).boundedTo(QSize(1204, 680));
}

void FormTest::firstPlaceKeepsTheWholeWindowOnTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, expected);

    // Works on rectangles alone, so screens of other sizes can be tried on whatever display runs
    // the test.
    const QRect placed = firstWindowGeometry(QSize(1160, 653), available);

    // In the shrunken rows the frame fills the area exactly: 1077 + 16 = 1093 and 542 + 40 = 582.
    // The check below then passes for one position only, (8, 32).
    QCOMPARE(placed.size(), expected);
    // With room for a title bar above and borders around it.
    QVERIFY(available.contains(placed.adjusted(-8, -32, 8, 8)));
}

void FormTest::qtsOwnButtonsSpeakChinese()
{
    // Has to come before the message box is built, as its standard buttons take their texts when
    // they are created.
    if (!installQtChineseTexts(*qApp))
        QSKIP("Qt's Chinese texts (qtbase_zh_CN.qm) are not installed here; scripts/install-deps.sh installs them");
    // The question on closing during work.
    QMessageBox question(QMessageBox::Question, m_window->windowTitle(), QStringLiteral("打包正在进行，确定要退出吗？"),
                         QMessageBox::Yes | QMessageBox::No, m_window.get());

    // Only the start is compared, so a shortcut letter following the word does not matter. The box
    // is never executed, so nothing waits for a click.
    QVERIFY2(question.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")),
             qPrintable(question.button(QMessageBox::Yes)->text()));
    QVERIFY2(question.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")),
             qPrintable(question.button(QMessageBox::No)->text()));
}

// Creates a QApplication, which widgets and the qApp used above need.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
