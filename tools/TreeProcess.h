#pragma once

#include <QProcess>

// A child process whose own children stay with it: on POSIX it leads a
// process group, so that a stop can end the whole tree (see ProcessTree).
class TreeProcess : public QProcess
{
    Q_OBJECT

public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};
