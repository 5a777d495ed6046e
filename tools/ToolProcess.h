#pragma once

#include "tools/TreeProcess.h"

#include <QTextCodec>

#include <memory>

class LogSink;

// The tool process: the one child process the tools of a run start on,
// wired to the log. Standard error joins standard output. Output is
// appended as it arrives, a line at a time: the end of a piece that is not
// yet a whole line waits for the rest of its line, or for the tool's end, so
// that the console, the command's output and the log file each show the
// tool's lines as it wrote them, wherever its writes and our reads split. A crash, or a kill at the time limit, is reported as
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
    // One channel's reading: the decoder and the start of a line whose end
    // has not come yet.
    struct Channel
    {
        std::unique_ptr<QTextDecoder> decoder;
        QString partialLine;
    };

    void startDecoding();
    void appendPiece(Channel &channel, const QByteArray &bytes);
    void appendPartialLine(Channel &channel);

    LogSink &m_log;
    QTextCodec *const m_codec;
    bool m_reportEnd = true;
    // Stateful decoders: a character of a multi-byte code page (GBK on a
    // Chinese Windows) split between two reads is kept for the next read
    // instead of being shown as two broken ones. Fresh for each tool.
    Channel m_output;
    Channel m_error;
};
