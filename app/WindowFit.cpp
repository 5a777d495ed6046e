#include "app/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
// Room for the frame Windows draws around the window: a title bar of about
// 30 logical pixels and thin borders; generous rather than exact.
constexpr int frameWidth = 16;
constexpr int frameHeight = 40;
} // namespace

QRect firstWindowGeometry(const QSize &designed, const QRect &available)
{
    const QSize room(std::max(0, available.width() - frameWidth), std::max(0, available.height() - frameHeight));
    const QSize size = designed.boundedTo(room);
    // Centred, the frame's top edge and title bar within the area.
    const int left = available.left() + (available.width() - size.width()) / 2;
    const int top = available.top() + std::max(frameHeight - frameWidth / 2,
                                               (available.height() - size.height()) / 2);
    return QRect(QPoint(left, top), size);
}

void fitWindowToScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect geometry = firstWindowGeometry(window.size(), screen->availableGeometry());
    window.resize(geometry.size());
    window.move(geometry.topLeft());
}
