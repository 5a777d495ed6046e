#pragma once

#include "jobs/JobProgress.h"
#include "jobs/ProgressQueue.h"
#include "jobs/StepChain.h"
#include "tools/Cancellation.h"
#include "tools/LineQueue.h"
#include "tools/ToolGroup.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QObject>
#include <QTextCodec>

// Long work of the tool (a packaging run, an upload, a file operation) as an
// object on the thread that made it: it walks its steps without ever
// blocking that thread, reports every line through `line` in the order the
// lines happen and how far it is through `progress`, and ends with a
// `finished` signal of its own kind. The window and the console command are
// faces on it.
class Job : public QObject
{
    Q_OBJECT

public:
    ~Job() override;

    // The operator's stop, from any thread: the running tool ends with what
    // it started, a file copy ends between two pieces, nothing further
    // starts, and `finished` follows.
    void cancel();
    bool cancelRequested() const { return m_cancellation.isRequested(); }

    bool isRunning() const { return m_running; }

    // The job's log: any thread may append, and the lines leave through
    // `line` in the order they were appended, mixed in order with the job's
    // own.
    LogSink &log() { return m_lines; }

signals:
    void line(const QString &text);
    // The stage under way and, where its size is known, how much of it is
    // done; a few times a second at most, the last one before `finished`.
    void progress(const JobProgress &progress);
    // The processes of the job's tools running now (process groups on
    // POSIX), each time one starts or ends.
    void runningToolsChanged(const QVector<qint64> &processIds);

protected:
    // Tools write in the machine's local code page (the ANSI code page on
    // Windows); tests choose another codec to control the bytes.
    explicit Job(QObject *parent = nullptr, QTextCodec *toolCodec = QTextCodec::codecForLocale());

    const Cancellation &cancellation() const { return m_cancellation; }

    // Where the steps report their stages and amounts, from any thread.
    ProgressSink &progressSink() { return m_progress; }

    // Runs the steps; concluded is called on the job's thread once they are
    // over (ranThrough: none ended the chain early).
    void runSteps(QVector<JobStep> steps, std::function<void(bool ranThrough)> concluded);

    // Emits the job's `finished` once every line before it has left.
    void finishAfterLines(std::function<void()> emitFinished);

    // For the destructor of a job whose steps use its own members: stops
    // the work and waits for the file work to let go of them.
    void tearDown();

private:
    Cancellation m_cancellation;
    LineQueue m_lines;
    // Before the chain, whose teardown waits for the worker that reports here.
    ProgressQueue m_progress;
    ToolProcess m_toolProcess;
    ToolRunner m_tools;
    ToolGroup m_toolGroup;
    StepChain m_chain;
    QVector<qint64> m_runningTools;
    std::function<void(bool)> m_concluded;
    bool m_running = false;
};
