#include "tools/RunLogFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Often enough that a log read while the work goes on is close to the
// console; rare enough that a tool printing a million lines does not pay a
// write to disk per line.
constexpr int flushIntervalMs = 250;

QString logFileName(const QDateTime &start, const QString &kind, int attempt)
{
    const QString stamp = start.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Two runs that start in the same second, in two windows, each get a
    // file of their own.
    const QString suffix = attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt + 1);
    return QStringLiteral("%1-%2%3.log").arg(stamp, kind, suffix);
}

} // namespace

RunLogFile::RunLogFile(const QString &logsFolder, const QString &kind, const QDateTime &start, QObject *parent)
    : QObject(parent)
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(flushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &RunLogFile::flush);

    const QString firstChoice = QDir(logsFolder).filePath(logFileName(start, kind, 0));
    if (!QDir().mkpath(logsFolder)) {
        fail(firstChoice);
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_file.setFileName(QDir(logsFolder).filePath(logFileName(start, kind, attempt)));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
            break;
        if (!m_file.exists())
            break;
    }
    if (!m_file.isOpen()) {
        fail(firstChoice);
        return;
    }
    removeOldest(logsFolder);
}

RunLogFile::~RunLogFile()
{
    // Whoever hears of a failure may be gone already: the file goes with
    // its job.
    blockSignals(true);
    flush();
}

QString RunLogFile::path() const
{
    return m_file.isOpen() ? QFileInfo(m_file).absoluteFilePath() : QString();
}

void RunLogFile::append(const QString &line)
{
    if (!m_file.isOpen())
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_file.write(bytes) != bytes.size()) {
        fail(path());
        return;
    }
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RunLogFile::flush()
{
    m_flushTimer.stop();
    // Writes are buffered: a full disk is often first seen here.
    if (m_file.isOpen() && !m_file.flush())
        fail(path());
}

void RunLogFile::fail(const QString &path)
{
    // One line is enough; the rest of the log goes only to the console.
    const QString shownPath = QDir::toNativeSeparators(path);
    if (m_file.isOpen())
        m_file.close();
    if (!m_failureLine.isNull())
        return;
    m_failureLine = QStringLiteral("无法写入日志文件：%1").arg(shownPath);
    emit failed(m_failureLine);
}

void RunLogFile::removeOldest(const QString &logsFolder)
{
    // The names begin with the start time, so name order is age order; only
    // the tool's own files are candidates.
    static const QRegularExpression ownName(QStringLiteral("^\\d{8}-\\d{6}-.+\\.log$"));
    const QStringList logs =
        QDir(logsFolder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name).filter(ownName);
    for (int i = 0; i + keptFiles < logs.size(); ++i)
        QFile::remove(QDir(logsFolder).filePath(logs.at(i)));
}
