/*
 * Builds the window's widgets and layouts in setupUi() and gives them their texts in
 * retranslateUi(). A background widget fills the window and holds the central one, where the tool
 * folders, the package inputs, the log and the two action buttons follow from top to bottom. The
 * object names are also the wiring: setupUi() ends by connecting the window's slots to the buttons
 * by name, so the widgets must exist and be named before that.
 */
#include "app/form/MainWindowForm.h"

#include "app/form/MainWindowStyle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The name is more than a label: connectSlotsByName() pairs pb1 with on_pb1_clicked() by it, so
// renaming a button cuts it off unless its slot is renamed too.
template<typename Widget>
Widget *makeNamed(QWidget *parent, const char *name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Creation order is the keyboard focus order, which is why le2 comes before
// le1 although le1 sits above it.
void MainWindowForm::setupUi(QMainWindow *window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    // The designed size; the window's constructor may shrink it to fit the screen.
    window->resize(1160, 653);
    QFont font;
    font.setPointSize(12);
    window->setFont(font);

    commonBackgroundWidget = makeNamed<QWidget>(window, "commonBackgroundWidget");
    commonBackgroundWidget->setStyleSheet(backgroundStyleSheet());
    verticalLayout = new QVBoxLayout(commonBackgroundWidget);
    // With neither spacing nor margins, the central widget covers the background widget to its
    // edges.
    verticalLayout->setSpacing(0);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    centralWidget = makeNamed<QWidget>(commonBackgroundWidget, "centralWidget");
    centralWidget->setStyleSheet(centralAreaStyleSheet());
    verticalLayout_2 = new QVBoxLayout(centralWidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    groupBox_2 = makeNamed<QGroupBox>(centralWidget, "groupBox_2");
    horizontalLayout_2 = new QHBoxLayout(groupBox_2);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    leqt = makeNamed<QLineEdit>(groupBox_2, "leqt");
    horizontalLayout_2->addWidget(leqt);
    leqtifw = makeNamed<QLineEdit>(groupBox_2, "leqtifw");
    horizontalLayout_2->addWidget(leqtifw);
    pushButton = makeNamed<QPushButton>(groupBox_2, "pushButton");
    horizontalLayout_2->addWidget(pushButton);
    verticalLayout_2->addWidget(groupBox_2);

    groupBox = makeNamed<QGroupBox>(centralWidget, "groupBox");
    gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    checkBox_1 = makeNamed<QCheckBox>(groupBox, "checkBox_1");
    checkBox_1->setChecked(true);
    horizontalLayout_3->addWidget(checkBox_1);
    checkBox_2 = makeNamed<QCheckBox>(groupBox, "checkBox_2");
    checkBox_2->setChecked(true);
    horizontalLayout_3->addWidget(checkBox_2);
    // Takes up the spare width, which keeps the check boxes together on one side.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer);
    // The fields fill rows 0 to 2 and row 3 stays empty, so the check boxes come below them.
    gridLayout->addLayout(horizontalLayout_3, 4, 0, 1, 1);

    le2 = makeNamed<QLineEdit>(groupBox, "le2");
    // Read-only, like le1 and le3: these are filled by code, from the pickers for instance,
    // whereas leqt and leqtifw can be typed into and are checked before a run.
    le2->setReadOnly(true);
    gridLayout->addWidget(le2, 1, 0, 1, 1);
    le1 = makeNamed<QLineEdit>(groupBox, "le1");
    le1->setReadOnly(true);
    gridLayout->addWidget(le1, 0, 0, 1, 1);
    pb2 = makeNamed<QPushButton>(groupBox, "pb2");
    gridLayout->addWidget(pb2, 1, 1, 1, 1);
    pb1 = makeNamed<QPushButton>(groupBox, "pb1");
    gridLayout->addWidget(pb1, 0, 1, 1, 1);
    pb3 = makeNamed<QPushButton>(groupBox, "pb3");
    gridLayout->addWidget(pb3, 2, 1, 1, 1);
    le3 = makeNamed<QLineEdit>(groupBox, "le3");
    le3->setReadOnly(true);
    gridLayout->addWidget(le3, 2, 0, 1, 1);
    verticalLayout_2->addWidget(groupBox);

    textBrowser = makeNamed<QTextBrowser>(centralWidget, "textBrowser");
    verticalLayout_2->addWidget(textBrowser);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pb_package = makeNamed<QPushButton>(centralWidget, "pb_package");
    pb_package->setMinimumSize(QSize(0, 32));
    horizontalLayout->addWidget(pb_package);
    pb_upload = makeNamed<QPushButton>(centralWidget, "pb_upload");
    // Off until a packaging run ends ready for upload.
    pb_upload->setEnabled(false);
    pb_upload->setMinimumSize(QSize(0, 32));
    horizontalLayout->addWidget(pb_upload);
    verticalLayout_2->addLayout(horizontalLayout);

    verticalLayout->addWidget(centralWidget);
    window->setCentralWidget(commonBackgroundWidget);

    // Writes to nearly every widget made above, so it cannot come before the last of them.
    retranslateUi(window);

    // Looks only at the children present now: a button created after this call would get no slot.
    QMetaObject::connectSlotsByName(window);
}

// Sets field contents as well as labels, so a later call would empty le2 and le3 and put the
// folder fields back to their defaults.
void MainWindowForm::retranslateUi(QMainWindow *window)
{
    // Without a matching translation, translate() returns the text it was given, so the Chinese
    // literals show as written.
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("MainWindow", text);
    };
    window->setWindowTitle(tr("Starlingcraft发布助手 - 内部使用"));
    groupBox_2->setTitle(tr("QT环境"));
    // Only a default: a folder loaded from the settings replaces it in the window's constructor.
    leqt->setText(tr("C:\\Qt\\5.15.2\\msvc2019_64\\bin"));
    leqt->setPlaceholderText(tr("qmake bin目录"));
    leqtifw->setText(tr("C:\\Qt\\QtIFW-4.8.1\\bin"));
    leqtifw->setPlaceholderText(tr("QtIFW-4.8.1 bin目录"));
    pushButton->setText(tr("下载QtIFW"));
    groupBox->setTitle(tr("V21"));
    checkBox_1->setText(tr("离线包"));
    checkBox_2->setText(tr("在线包"));
    le2->setText(QString());
    le2->setPlaceholderText(tr("编译完成待发布的Starlingcraft.exe"));
    le1->setText(tr("D:\\package"));
    le1->setPlaceholderText(tr("打包暂存文件夹"));
    pb2->setText(tr("选择文件"));
    pb1->setText(tr("选择目录"));
    pb3->setText(tr("选择文件"));
    le3->setText(QString());
    le3->setPlaceholderText(tr("源代码KORPA.pro"));
    pb_package->setText(tr("一键打包"));
    pb_upload->setText(tr("一键上传到服务器"));
}
