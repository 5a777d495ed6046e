#include "command/StandardOutputLog.h"

#include "command/ConsoleText.h"

#include <QString>
#include <QStringList>

void StandardOutputLog::appendLine(const QString &text)
{
    // A tool's piece of several lines is several lines, as in the window.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        writeConsoleLine(line.toUtf8().toStdString());
    }
}
