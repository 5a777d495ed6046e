#pragma once

#include <QProcess>

class LogSink;

// What the window's tool-process slots do with a tool's output and its end.

// Reads everything the process holds on standard output, appends it as one
// piece and lets pending events run, so the window stays alive while a run
// waits for the tool.
void forwardStandardOutput(QProcess &process, LogSink &log);

// Reads everything the process holds on standard error and appends it.
void forwardStandardError(QProcess &process, LogSink &log);

// Lets pending events run, then reports a crash (or a kill at the limit).
void reportToolFinish(QProcess::ExitStatus exitStatus, LogSink &log);

// Tool output is in the machine's local 8-bit code page. A piece that ends
// with a line break gives no empty paragraph after its last line.
QString toolOutputText(const QByteArray &piece);
