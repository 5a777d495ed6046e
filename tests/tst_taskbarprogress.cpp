/*
 * Checks how the progress and the ending of work turn into calls on a task-bar button, and when a
 * finished run asks for the operator's attention. A recording button, handed to WorkIndicator
 * through its factory, appends its calls to a list the test owns, so the whole sequence can be
 * compared. The real button from makeTaskbarProgress is only driven through its calls, with
 * nothing read back. The attention tests package a sample release in a real window and count a
 * signal, once with another window active and once with its own.
 */
#include "app/MainWindow.h"
#include "app/TaskbarProgress.h"
#include "app/WorkIndicator.h"
#include "support/FileTimes.h"
#include "support/NativeWindow.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// A task-bar button that writes down what it was asked to show.
class RecordingTaskbar : public TaskbarProgress
{
public:
    explicit RecordingTaskbar(QStringList &calls)
        : m_calls(calls)
    {
    }

    void showFraction(std::uint64_t done, std::uint64_t total) override
    {
        m_calls.append(QStringLiteral("%1/%2").arg(done).arg(total));
    }
    void showBusy() override { m_calls.append(QStringLiteral("busy")); }
    void showError() override { m_calls.append(QStringLiteral("error")); }
    void clear() override { m_calls.append(QStringLiteral("clear")); }

private:
    // A reference, so the test reads the calls from its own list without having to reach the
    // button; the list has to outlive the button.
    QStringList &m_calls;
};

// The window handle is ignored, so no native task bar is involved. The lambda refers to calls,
// which must therefore outlive the indicator that holds the factory.
WorkIndicator::TaskbarFactory recordingInto(QStringList &calls)
{
    return [&calls](std::uintptr_t) { return std::make_unique<RecordingTaskbar>(calls); };
}

} // namespace

class TaskbarProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void systemsButtonTakesEveryCallAndTheProgramGoesOn();
    void buttonFollowsTheWorksProgressAndEnding();
    void windowAsksForAttentionWhenARunEndsWhileAnotherWindowIsActive();
    void activeWindowAsksForNothing();
};

// On Windows the shell's ITaskbarList3 for a real window of the system;
// wine, a server without a task bar or a shell that refuses may ignore or
// fail the calls, and the program goes on either way. Elsewhere the button
// does nothing at all.
void TaskbarProgressTest::systemsButtonTakesEveryCallAndTheProgramGoesOn()
{
    const NativeWindow window;
    // The second pass uses handle 0, which stands for no window: even then a button object must
    // come back and take the same calls.
    for (const std::uintptr_t handle : {window.handle(), std::uintptr_t(0)}) {
        std::unique_ptr<TaskbarProgress> button = makeTaskbarProgress(handle);
        QVERIFY(button);
        button->showBusy();
        button->showFraction(0, 1536);
        button->showFraction(768, 1536);
        button->showFraction(1536, 1536);
        button->showBusy();
        button->showError();
        button->clear();
        button.reset();
    }
    // A second button for the same window after the first went.
    makeTaskbarProgress(window.handle())->showFraction(1, 2);
}

void TaskbarProgressTest::buttonFollowsTheWorksProgressAndEnding()
{
    QWidget window;
    // Declared before the indicator and so destroyed after it: a call made while the indicator
    // goes still has a list to land in.
    QStringList calls;
    WorkIndicator indicator(window, recordingInto(calls));

    // Before any work there is no button to speak to.
    indicator.show({QStringLiteral("复制安装模板"), 1, 2});
    QVERIFY(calls.isEmpty());

    // begin() gives the first "busy" by itself. A total of -1 gives "busy" too, while 0 of 0
    // becomes 1/1, a full bar instead of a fraction of nothing. The five steps after begin() thus
    // add busy, 0/4096, 4096/4096, 1/1 and busy, and end(true) adds the clear.
    indicator.begin();
    indicator.show({QStringLiteral("检查"), 0, -1});
    indicator.show({QStringLiteral("复制安装模板"), 0, 4096});
    indicator.show({QStringLiteral("复制安装模板"), 4096, 4096});
    indicator.show({QStringLiteral("清空打包文件夹"), 0, 0});
    indicator.show({QStringLiteral("windeployqt"), 0, -1});
    indicator.end(true);
    QCOMPARE(calls, (QStringList{QStringLiteral("busy"), QStringLiteral("busy"), QStringLiteral("0/4096"),
                                 QStringLiteral("4096/4096"), QStringLiteral("1/1"), QStringLiteral("busy"),
                                 QStringLiteral("clear")}));

    calls.clear();
    indicator.begin();
    indicator.show({QStringLiteral("上传"), 10, 100});
    // A failed ending leaves the error standing, with no clear after it.
    indicator.end(false);
    QCOMPARE(calls, (QStringList{QStringLiteral("busy"), QStringLiteral("10/100"), QStringLiteral("error")}));
}

void TaskbarProgressTest::windowAsksForAttentionWhenARunEndsWhileAnotherWindowIsActive()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
    SampleWindow window(sample);
    window.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.window()));
    // The operator has gone to another program's window.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The precondition of the test: if the sample window were still active, a count of zero would
    // be the right answer.
    QVERIFY(!window.window().isActiveWindow());

    WorkIndicator *const indicator = window.window().findChild<WorkIndicator *>();
    QVERIFY(indicator);
    // Attached before the run, since a spy only counts signals sent after it was made.
    QSignalSpy attention(indicator, &WorkIndicator::attentionRequested);
    window.package();
    QVERIFY(window.uploadEnabled());
    QCOMPARE(attention.count(), 1);
}

void TaskbarProgressTest::activeWindowAsksForNothing()
{
    QTemporaryDir folder;
    SampleRelease sample(folder.path());
    shiftLastModified(sample.pluginShareFolder() + QStringLiteral("/build-1"), -3600);
    SampleWindow window(sample);
    window.window().show();
    window.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.window()));

    QSignalSpy attention(window.window().findChild<WorkIndicator *>(), &WorkIndicator::attentionRequested);
    window.package();
    // Without this a run that got nowhere would pass as well, because it too could leave the count
    // at zero.
    QVERIFY(window.uploadEnabled());
    QCOMPARE(attention.count(), 0);
}

// The class with Q_OBJECT lives in this source file, so the moc output has to be included below it
// for the test to link.
QTEST_MAIN(TaskbarProgressTest)
#include "tst_taskbarprogress.moc"
