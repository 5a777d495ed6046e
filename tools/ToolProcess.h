#pragma once

#include "tools/TreeProcess.h"

#include <QTextCodec>

#include <memory>

class LogSink;

// The tool process: the one child process the tools of a run start on,
// wired to the log. Standard error joins standard output. Each piece of
// output is appended as it arrives, so a long tool keeps the operator
// informed. A crash, or a kill at the time limit, is reported as
// "process exit crash"; a tool stopped by the operator is not.
class ToolProcess : public TreeProcess
{
    Q_OBJECT

public:
    // Tools write in the machine's local code page (the ANSI code page on
    // Windows); tests choose another codec to control the bytes.
    explicit ToolProcess(LogSink &log, QObject *parent = nullptr,
                         QTextCodec *codec = QTextCodec::codecForLocale());
    ~ToolProcess() override;

    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    // What the output and finish signals lead to.
    void forwardStandardOutput();
    void forwardStandardError();
    void reportFinish(QProcess::ExitStatus exitStatus);

    // The operator stopped the tool: its end is no crash, and is not
    // reported as one. The next start reports again.
    void endWithoutReport();

private:
    void startDecoding();
    void appendPiece(QTextDecoder &decoder, const QByteArray &bytes);

    LogSink &m_log;
    QTextCodec *const m_codec;
    bool m_reportEnd = true;
    // Stateful: a character of a multi-byte code page (GBK on a Chinese
    // Windows) split between two reads is kept for the next read instead of
    // being shown as two broken ones. One per channel, fresh for each tool.
    std::unique_ptr<QTextDecoder> m_outputDecoder;
    std::unique_ptr<QTextDecoder> m_errorDecoder;
};
