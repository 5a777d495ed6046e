#pragma once

#include <QIcon>

// The tool's own icon (app/icon), in every size it is drawn in, for the
// title bar and the task bar. On Windows Explorer shows the same drawing
// from the executable's resources.
QIcon programIcon();
