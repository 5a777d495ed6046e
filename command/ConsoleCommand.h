#pragma once

#include <QStringList>

// The whole console command after the application object exists: reads
// the arguments (without the program's name), runs what they ask for and
// returns the process's exit code.
int runConsoleCommand(const QStringList &arguments);
