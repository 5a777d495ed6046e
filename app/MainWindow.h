#pragma once

#include <QMainWindow>
#include <QProcess>
#include <QStringList>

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

    MainWindowForm *ui;
    ToolProcess *process;
};
