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

    if (!QDir().mkpath(logsFolder))
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_file.setFileName(QDir(logsFolder).filePath(logFileName(start, kind, attempt)));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text))
            break;
        if (!m_file.exists())
            return;
    }
    if (m_file.isOpen())
        removeOldest(logsFolder);
}

RunLogFile::~RunLogFile()
{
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
    m_file.write(line.toUtf8());
    m_file.write("\n", 1);
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void RunLogFile::flush()
{
    m_flushTimer.stop();
    if (m_file.isOpen())
        m_file.flush();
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
