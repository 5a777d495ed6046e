#include "tools/TreeProcess.h"

#include "tools/ProcessTree.h"

TreeProcess::TreeProcess(QObject *parent)
    : QProcess(parent)
{
    setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= ProcessTree::creationFlags(m_joining != nullptr);
        // QProcess keeps this record, thread handle included, until the
        // process has ended; the tree needs the thread to let it run.
        m_created = arguments->processInformation;
    });
}

void TreeProcess::startInTree(ProcessTree &tree, const QString &program, const QStringList &arguments)
{
    m_joining = &tree;
    m_created = nullptr;
    start(program, arguments);
    m_joining = nullptr;
    _PROCESS_INFORMATION *const created = m_created;
    m_created = nullptr;
    if (state() != QProcess::NotRunning)
        tree.adopt(processId(), created);
}

void TreeProcess::setupChildProcess()
{
}
