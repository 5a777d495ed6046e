/*
 * Clicks a button and keeps the event loop turning until no Job below its window is running.
 */
#include "support/WindowWork.h"

#include "jobs/Job.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QTest>

namespace {

bool anyJobRunning(QWidget &window)
{
    // Looked up afresh on each call, so a job created when another ends is waited for too.
    const QList<Job *> jobs = window.findChildren<Job *>();
    for (const Job *job : jobs) {
        if (job->isRunning())
            return true;
    }
    return false;
}

} // namespace

void waitForWindowWork(QWidget &window)
{
    // Long enough for any run of the stand-in tools on a loaded machine.
    QDeadlineTimer deadline(240000);
    while (anyJobRunning(window) && !deadline.hasExpired())
        QTest::qWait(5);
    if (anyJobRunning(window))
        QTest::qFail("the window's work did not end in time", __FILE__, __LINE__);
}

void clickAndWait(QAbstractButton *button)
{
    // The click is delivered before this returns, so a job started directly by its handler is
    // already seen as running.
    QTest::mouseClick(button, Qt::LeftButton);
    waitForWindowWork(*button->window());
}
