#pragma once

#include "app/RunningWork.h"

#include <QMainWindow>
#include <QProcess>
#include <QStringList>

class Cancellation;
class LogConsole;
class MainWindowForm;
class ToolProcess;

// The tool's one window. Each slot reads the form and hands the work to the
// unit of its subsystem.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool checkToolPaths();
    QString getGitVersion(const QString &folderPath);

protected:
    // While a run or an upload is under way, asks before closing, and then
    // stops the work and closes once it has unwound.
    void closeEvent(QCloseEvent *event) override;

private slots:
    // These three only keep the slot table: the tool process is wired to the console by itself.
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
    void runPackagingFromForm(const Cancellation &cancellation);
    void closeIfAsked();

    MainWindowForm *ui;
    ToolProcess *process;
    RunningWork m_work;
    bool m_closeWhenIdle = false;
};
