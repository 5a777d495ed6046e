#include "app/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>

namespace {

// The form's default tool folders are Windows paths; here they read as
// relative paths, so a scratch working folder that holds the two tools there
// lets the window open with its own texts, as on a workstation with Qt and
// the installer framework installed. It also keeps the caller's settings.ini
// out of the picture.
bool prepareWorkstation(const QString &folder)
{
    for (const QString &tool : {QStringLiteral("C:/Qt/5.15.2/msvc2019_64/bin/windeployqt.exe"),
                                QStringLiteral("C:/Qt/QtIFW-4.8.1/bin/binarycreator.exe")}) {
        const QString path = folder + QLatin1Char('/') + tool;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return QDir::setCurrent(folder);
}

void waitUntilExposed(const QWidget &window)
{
    for (int round = 0; round < 100; ++round) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.windowHandle() && window.windowHandle()->isExposed())
            break;
    }
    QApplication::processEvents();
}

} // namespace

// Renders the tool's window to a PNG: render_window <output.png>
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTextStream errors(stderr);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        errors << "usage: render_window <output.png>\n";
        return 2;
    }
    const QString output = QFileInfo(arguments.at(1)).absoluteFilePath();
    const QString callerFolder = QDir::currentPath();

    QTemporaryDir workstation;
    if (!workstation.isValid() || !prepareWorkstation(workstation.path())) {
        errors << "cannot prepare a scratch working folder\n";
        return 1;
    }

    bool saved = false;
    {
        MainWindow window;
        window.show();
        waitUntilExposed(window);
        QDir().mkpath(QFileInfo(output).path());
        saved = window.grab().save(output, "PNG");
    }
    QDir::setCurrent(callerFolder);

    if (!saved) {
        errors << "cannot write " << output << '\n';
        return 1;
    }
    return 0;
}
