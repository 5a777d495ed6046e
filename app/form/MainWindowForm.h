#pragma once

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QSpacerItem;
class QTextBrowser;
class QVBoxLayout;
class QWidget;

// The window's widgets, layouts and spacer, in creation order. The record
// owns nothing: every widget belongs to the window's object tree.
class MainWindowForm
{
public:
    QWidget *commonBackgroundWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *centralWidget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLineEdit *leqt = nullptr;
    QLineEdit *leqtifw = nullptr;
    QPushButton *pushButton = nullptr;
    QGroupBox *groupBox = nullptr;
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QCheckBox *checkBox_1 = nullptr;
    QCheckBox *checkBox_2 = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QLineEdit *le2 = nullptr;
    QLineEdit *le1 = nullptr;
    QPushButton *pb2 = nullptr;
    QPushButton *pb1 = nullptr;
    QPushButton *pb3 = nullptr;
    QLineEdit *le3 = nullptr;
    QTextBrowser *textBrowser = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pb_package = nullptr;
    QPushButton *pb_upload = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};
