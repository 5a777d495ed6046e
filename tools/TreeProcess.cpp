/*
 * Runs the process tree's preparation in the child before exec.
 */
#include "tools/TreeProcess.h"

#include "tools/ProcessTree.h"

void TreeProcess::setupChildProcess()
{
    ProcessTree::prepareChild();
}
