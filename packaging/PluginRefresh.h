#pragma once

#include "packaging/PackagingContext.h"

// The folder of the contour-locating plug-in builds on a plug-in server;
// empty when no server is configured.
QString pluginShareFolder(const QString &pluginServer);

// Copies the newest plug-in build from the share over the payload's
// Plugins/Processors. Ends the run only when OutlineTracker.dll is missing
// there afterwards; an unreachable share is reported and the run goes on.
StageEnd refreshPlugins(PackagingContext &context);
