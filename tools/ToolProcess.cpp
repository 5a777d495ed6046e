#include "tools/ToolProcess.h"

#include "tools/LogSink.h"

namespace {
// A tool that writes a great deal without a line end (a progress bar drawn
// with carriage returns) is still shown in pieces of about this many
// characters, rather than held in memory until it ends.
constexpr int longestHeldLine = 64 * 1024;
} // namespace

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
    // Connected before any runner's handler of the same signal, so that the
    // tool's last line comes before its completion line.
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
    appendPiece(m_output, readAllStandardOutput());
}

void ToolProcess::forwardStandardError()
{
    appendPiece(m_error, readAllStandardError());
}

void ToolProcess::reportFinish(QProcess::ExitStatus exitStatus)
{
    // A last line without its line end is still the tool's.
    appendPartialLine(m_output);
    appendPartialLine(m_error);
    if (exitStatus == QProcess::CrashExit && m_reportEnd)
        m_log.appendLine(QStringLiteral("process exit crash"));
}

void ToolProcess::endWithoutReport()
{
    m_reportEnd = false;
}

void ToolProcess::startDecoding()
{
    // A character or a line left incomplete by the previous tool must not
    // run into the first bytes of the next one.
    for (Channel *channel : {&m_output, &m_error}) {
        channel->decoder.reset(m_codec->makeDecoder());
        channel->partialLine.clear();
    }
}

void ToolProcess::appendPiece(Channel &channel, const QByteArray &bytes)
{
    QString text = channel.partialLine + channel.decoder->toUnicode(bytes);
    channel.partialLine.clear();
    const int lastLineEnd = text.lastIndexOf(QLatin1Char('\n'));
    if (lastLineEnd < 0) {
        channel.partialLine = text;
        if (channel.partialLine.size() > longestHeldLine)
            appendPartialLine(channel);
        return;
    }
    channel.partialLine = text.mid(lastLineEnd + 1);
    // The console makes each append a paragraph of its own, so the piece's
    // last line end must not add an empty one; Windows tools end their lines
    // with a carriage return too, which the log file must not keep.
    text.truncate(lastLineEnd);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    m_log.appendLine(text);
}

void ToolProcess::appendPartialLine(Channel &channel)
{
    if (channel.partialLine.isEmpty())
        return;
    QString text;
    text.swap(channel.partialLine);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    m_log.appendLine(text);
}
