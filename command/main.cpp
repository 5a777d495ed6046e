/*
 * Starts Qt, then runs the console command on the arguments after the program name and exits with
 * its result.
 */
#include "command/ConsoleCommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("starlingcraft-release"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RELEASE_ASSISTANT_VERSION));
    return runConsoleCommand(application.arguments().mid(1));
}
