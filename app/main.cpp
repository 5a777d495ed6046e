/*
 * Sets the icon and installs the Chinese texts before building the window, then runs the event
 * loop.
 */
#include "app/MainWindow.h"
#include "app/ProgramIcon.h"
#include "app/QtChineseTexts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(programIcon());
    installQtChineseTexts(application);
    MainWindow window;
    window.show();
    return application.exec();
}
