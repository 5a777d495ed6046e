#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// The whole console of one run or upload, written as it happens to a file of
// its own in the logs folder: the window's console keeps only the most
// recent lines, and a pipeline's output may be gone, but what an operator
// needs later is not. Files are named by the start time and the kind of
// work ("20261216-215716-package.log"), UTF-8, and only the newest are kept.
class RunLogFile : public QObject
{
    Q_OBJECT

public:
    // How many log files the folder keeps; the oldest go first.
    static constexpr int keptFiles = 100;

    RunLogFile(const QString &logsFolder, const QString &kind, const QDateTime &start,
               QObject *parent = nullptr);
    ~RunLogFile() override;

    // Empty when the file could not be made: the work goes on without it.
    QString path() const;

    void append(const QString &line);

    // The line that says the file could not be made or written, once, so
    // that the operator does not count on a log that is not there; null
    // while the file is fine.
    QString failureLine() const { return m_failureLine; }

    // Writes what is buffered now; the file stays open for more.
    void flush();

signals:
    // The file could not be made, or a write to it failed: the first time
    // only, with failureLine.
    void failed(const QString &line);

private:
    void removeOldest(const QString &logsFolder);
    void fail(const QString &path);

    QFile m_file;
    QString m_failureLine;
    QTimer m_flushTimer;
};
