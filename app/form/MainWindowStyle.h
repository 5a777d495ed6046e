#pragma once

#include <QString>

// The window's two style sheets: the frame and the background of the whole
// window, and the flat buttons inside the central area.
QString backgroundStyleSheet();
QString centralAreaStyleSheet();
