#pragma once

#include "app/RunningWork.h"
#include "packaging/PackagingWorld.h"

#include <QMainWindow>
#include <QProcess>
#include <QStringList>

class FileJob;
struct OlderRelease;
struct UploadOptions;
class Job;
class LogConsole;
class MainWindowForm;
class WorkIndicator;

// The tool's one window, a face on the jobs of the core: each slot reads the
// form, starts a job and returns at once; the job's lines go to the console
// and its end gives the buttons back. The window's thread only reacts.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool checkToolPaths();

protected:
    // While a run or an upload is under way, asks before closing, and then
    // stops the work and closes once it has finished.
    void closeEvent(QCloseEvent *event) override;

private slots:
    // These three only keep the slot table: each job's tool process is wired
    // to the job's lines by itself.
    void readOutput();
    void readErrOutput();
    void finishProcess(int exitCode, QProcess::ExitStatus exitStatus);
    void on_pushButton_clicked();
    void deleteDirectoryContents(QString dirPath);
    void on_pb1_clicked();
    void on_pb_package_clicked();
    void on_pb_upload_clicked();
    void on_pb2_clicked();
    void on_pb3_clicked();
    void deleteDebugFiles(QString folderPath);
    void copyDir(QString sourceDir, QString targetDir, QStringList filter, bool overwrite = false);

private:
    LogConsole &console() const;
    void beginWork(RunningWork::Kind kind, Job *job);
    // complete: the job did all its work, which the task-bar button shows
    // by clearing rather than in red.
    void endWork(Job *job, bool complete);
    void focusAfterRun(FocusTarget focusTarget);
    void startPackaging(bool emptyUnrecognisedStaging);
    // A staging folder that holds files no run left is emptied only on the
    // operator's word.
    void askToEmpty(const QString &stagingFolder, const StagingContents &contents);
    void startFileWork(FileJob *job);
    void startUpload(const UploadOptions &options, bool uploadWasEnabled);
    void askToUploadOlder(const OlderRelease &older, bool uploadWasEnabled);

    MainWindowForm *ui;
    RunningWork m_work;
    WorkIndicator *m_indicator;
    bool m_closeWhenIdle = false;
};
