/*
 * Moves whatever a QProcess has buffered into the log, one append per read, so a piece may hold
 * several lines or part of one.
 */
#include "tools/ToolOutput.h"

#include "tools/LogSink.h"

#include <QCoreApplication>
#include <QString>

QString toolOutputText(const QByteArray &piece)
{
    QString text = QString::fromLocal8Bit(piece);
    // At most one line break goes: "a\r\n" gives "a", "a\n\n" gives "a\n".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    return text;
}

void forwardStandardOutput(QProcess &process, LogSink &log)
{
    const QByteArray piece = process.readAllStandardOutput();
    if (!piece.isEmpty())
        log.appendLine(toolOutputText(piece));
    QCoreApplication::processEvents();
}

void forwardStandardError(QProcess &process, LogSink &log)
{
    const QByteArray piece = process.readAllStandardError();
    if (!piece.isEmpty())
        log.appendLine(toolOutputText(piece));
}

void reportToolFinish(QProcess::ExitStatus exitStatus, LogSink &log)
{
    // Lines appended by events already pending come before the crash line.
    QCoreApplication::processEvents();
    if (exitStatus == QProcess::CrashExit)
        log.appendLine(QStringLiteral("process exit crash"));
}
