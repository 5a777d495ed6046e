#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// The window's first place on the screen it opens on. The form is drawn
// for a large screen; at 125 % or 150 % on a laptop its designed size is
// taller or wider than what the screen offers, and the pickers would open
// out of reach.
//
// The window's frame (title bar, borders) is not known before it is shown,
// so room for it is kept free.
QRect firstWindowGeometry(const QSize &designed, const QRect &available);

// Resizes and places the window, not yet shown, within its screen's
// available area (the task bar left out).
void fitWindowToScreen(QWidget &window);
