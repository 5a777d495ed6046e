/*
 * Checks the condition once, then polls it every millisecond from inside a nested event loop.
 */
#include "Waiting.h"

#include <QEventLoop>
#include <QTimer>

void runEventsUntil(const std::function<bool()> &done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}
