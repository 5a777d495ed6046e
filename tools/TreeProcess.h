#pragma once

#include <QProcess>
#include <QStringList>

class ProcessTree;
struct _PROCESS_INFORMATION;

// A child process whose own children stay with it: on POSIX it leads a
// process group, on Windows it joins a job object before it runs its first
// instruction, so that a stop can end the whole tree (see ProcessTree). On
// Windows it also keeps away from the operator's console and its Ctrl+C.
class TreeProcess : public QProcess
{
    Q_OBJECT

public:
    explicit TreeProcess(QObject *parent = nullptr);

    // Starts the program with tree adopting it; without a tree the process
    // runs on its own, in a group of its own.
    void startInTree(ProcessTree &tree, const QString &program, const QStringList &arguments);

protected:
    void setupChildProcess() override;

private:
    // While startInTree runs, the tree the process goes into; the system's
    // record of its creation.
    ProcessTree *m_joining = nullptr;
    _PROCESS_INFORMATION *m_created = nullptr;
};
