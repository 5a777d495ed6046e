#pragma once

#include "tools/ToolRunner.h"

#include <QObject>
#include <QTextCodec>
#include <QVector>

class Cancellation;
class LogSink;

// Runs several tools at once without waiting for them, each on a tool
// process and a runner of its own: their output reaches the log as it comes
// (each line whole, lines of different tools in the order they arrive),
// each has its own time limit and its own completion line. start() returns
// at once; `finished` reports every outcome, in the order of the calls, on
// the group's thread once the last tool has ended.
//
// The tools stand or fall together: the first one that does not exit with
// 0 ends the others at once, with everything they started (their outcome:
// cancelled), since their work is of no use any more. The operator's stop
// ends them all the same way, and once it is requested none starts.
class ToolGroup : public QObject
{
    Q_OBJECT

public:
    // Tools write in the machine's local code page (the ANSI code page on
    // Windows); tests choose another codec to control the bytes.
    ToolGroup(LogSink &log, const Cancellation *cancellation, QObject *parent = nullptr,
              QTextCodec *codec = QTextCodec::codecForLocale());
    ~ToolGroup() override;

    // Refused while a group is running: nothing starts, nothing is emitted,
    // and false says so. An empty list finishes at once with no outcomes.
    bool start(const QVector<ToolCall> &calls);

    bool isRunning() const { return m_batch != nullptr; }

signals:
    void finished(const QVector<ToolOutcome> &outcomes);
    // Each tool's process as it starts and ends, as ToolRunner says them.
    void processStarted(qint64 processId);
    void processEnded(qint64 processId);

private:
    class Batch;

    void batchEnded(Batch *batch, const QVector<ToolOutcome> &outcomes);

    LogSink &m_log;
    const Cancellation *const m_cancellation;
    QTextCodec *const m_codec;
    Batch *m_batch = nullptr;  // a child of the group while it runs
};
