#include "tools/TreeProcess.h"

#include "tools/ProcessTree.h"

TreeProcess::TreeProcess(QObject *parent)
    : QProcess(parent)
{
}

void TreeProcess::startInTree(ProcessTree &tree, const QString &program, const QStringList &arguments)
{
    // The group is made by the child itself before exec, so nothing it
    // starts can be outside it.
    start(program, arguments);
    if (state() != QProcess::NotRunning)
        tree.adopt(processId());
}

void TreeProcess::setupChildProcess()
{
    ProcessTree::prepareChild();
}
