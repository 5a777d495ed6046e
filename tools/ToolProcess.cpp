#include "tools/ToolProcess.h"

#include "tools/LogSink.h"

ToolProcess::ToolProcess(LogSink &log, QObject *parent, QTextCodec *codec)
    : TreeProcess(parent)
    , m_log(log)
    , m_codec(codec)
{
    startDecoding();
    setProcessChannelMode(QProcess::MergedChannels);
    // Starting is announced inside start() itself; "started" may come after
    // the first output.
    connect(this, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        if (state == QProcess::Starting) {
            startDecoding();
            m_reportEnd = true;
        }
    });
    connect(this, &QProcess::readyReadStandardOutput, this, &ToolProcess::forwardStandardOutput);
    connect(this, &QProcess::readyReadStandardError, this, &ToolProcess::forwardStandardError);
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int, QProcess::ExitStatus exitStatus) { reportFinish(exitStatus); });
}

ToolProcess::~ToolProcess()
{
    // QProcess kills a tool that is still running when it goes, and reports
    // its end on the way; the log may be gone by then.
    disconnect(this, nullptr, this, nullptr);
}

void ToolProcess::forwardStandardOutput()
{
    // No events are run from here: this is called from inside the process's
    // own notifications, and events run there can deliver the tool's end
    // into the middle of its output on Windows, where the process then waits
    // on its own pipe for ever.
    appendPiece(*m_outputDecoder, readAllStandardOutput());
}

void ToolProcess::forwardStandardError()
{
    appendPiece(*m_errorDecoder, readAllStandardError());
}

void ToolProcess::reportFinish(QProcess::ExitStatus exitStatus)
{
    if (exitStatus == QProcess::CrashExit && m_reportEnd)
        m_log.appendLine(QStringLiteral("process exit crash"));
}

void ToolProcess::endWithoutReport()
{
    m_reportEnd = false;
}

void ToolProcess::startDecoding()
{
    // A character left incomplete by the previous tool must not run into
    // the first bytes of the next one.
    m_outputDecoder.reset(m_codec->makeDecoder());
    m_errorDecoder.reset(m_codec->makeDecoder());
}

void ToolProcess::appendPiece(QTextDecoder &decoder, const QByteArray &bytes)
{
    QString text = decoder.toUnicode(bytes);
    // Nothing yet when the piece held only the start of a character.
    if (text.isEmpty())
        return;
    // The console makes each append a paragraph of its own, so a piece that
    // ends its last line must not add an empty one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    m_log.appendLine(text);
}
