#include "app/MainWindow.h"

#include "app/ActionButtonsLock.h"
#include "settings/AppSettings.h"
#include "app/DownloadPage.h"
#include "app/PickerStartFolders.h"
#include "settings/ToolCheck.h"
#include "settings/ToolPaths.h"
#include "app/form/MainWindowForm.h"
#include "fsutil/DebugFilePruning.h"
#include "fsutil/DirectoryClearing.h"
#include "fsutil/DirectoryCopy.h"
#include "packaging/PackagingRun.h"
#include "packaging/PluginRefresh.h"
#include "publish/KeychainCredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"
#include "tools/Cancellation.h"
#include "tools/GitVersion.h"
#include "tools/LogConsole.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>

namespace {

void processPendingEvents()
{
    QCoreApplication::processEvents();
}

// The file pickers: an open-file dialog without parent, then one line either
// way; only a chosen file changes the field.
void pickFileInto(QLineEdit *field, const QString &startFolder, const QString &filter, const QString &chosenLine,
                  const QString &cancelledLine, LogSink &log)
{
    const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open File"), startFolder, filter);
    if (file.isEmpty()) {
        log.appendLine(cancelledLine);
        return;
    }
    log.appendLine(chosenLine.arg(file));
    field->setText(file);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    ui = new MainWindowForm;
    ui->setupUi(this);
    new LogConsole(ui->textBrowser);

    process = new ToolProcess(console(), this);

    if (const auto refusal = settingsFileRefusal(settingsFilePath()))
        console().appendLine(*refusal);
    if (const auto stored = loadToolLocations(settingsFilePath())) {
        ui->leqt->setText(stored->qtBinFolder);
        ui->leqtifw->setText(stored->qtifwBinFolder);
        ui->le1->setText(stored->stagingFolder);
    }
    checkToolPaths();
}

MainWindow::~MainWindow()
{
    delete ui;
}

LogConsole &MainWindow::console() const
{
    return *LogConsole::attachedTo(ui->textBrowser);
}

bool MainWindow::checkToolPaths()
{
    const ToolCheck check = checkToolLocations(ui->leqt->text(), ui->leqtifw->text(), console());
    // The operator's eye goes to the field to fill in, the last one when both are.
    if (!check.deploymentToolFound) {
        ui->leqt->clear();
        ui->leqt->setFocus();
    }
    if (!check.installerToolFound) {
        ui->leqtifw->clear();
        ui->leqtifw->setFocus();
    }
    return check.bothFound();
}

QString MainWindow::getGitVersion(const QString &folderPath)
{
    return querySourceVersion(folderPath, console());
}

void MainWindow::readOutput()
{
    process->forwardStandardOutput();
}

void MainWindow::readErrOutput()
{
    process->forwardStandardError();
}

void MainWindow::finishProcess(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode)
    process->reportFinish(exitStatus);
}

void MainWindow::on_pushButton_clicked()
{
    console().appendLine(QStringLiteral("下载 QtInstallerFramework-windows-x64-4.8.1.exe"));
    QDesktopServices::openUrl(installerFrameworkDownloadUrl(loadSiteSettings(settingsFilePath()).mirrorHost));
}

void MainWindow::deleteDirectoryContents(QString dirPath)
{
    emptyDirectory(dirPath);
}

void MainWindow::on_pb1_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择打包文件夹"),
                                                             QStringLiteral("D:/"), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        console().appendLine(QStringLiteral("取消选择打包文件夹"));
        return;
    }
    console().appendLine(QStringLiteral("打包文件夹设置为%1").arg(folder));
    ui->le1->setText(folder);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_work.busy()) {
        event->accept();
        return;
    }
    // Closing now would end every later wait of the run at once and leave
    // the tree half built, so the window stays until the work has unwound.
    event->ignore();
    if (m_work.cancelRequested())
        return;
    const auto answer = QMessageBox::question(this, windowTitle(), m_work.exitQuestion(),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_closeWhenIdle = true;
    m_work.cancel();
}

void MainWindow::closeIfAsked()
{
    if (m_closeWhenIdle)
        close();
}

void MainWindow::on_pb_package_clicked()
{
    {
        Cancellation cancellation;
        const RunningWork::Scope busy(m_work, RunningWork::Kind::Packaging, cancellation);
        runPackagingFromForm(cancellation);
    }
    closeIfAsked();
}

void MainWindow::runPackagingFromForm(const Cancellation &cancellation)
{
    const ActionButtonsLock lock(ui->pb_package, ui->pb_upload);
    if (!checkToolPaths())
        return;
    if (!saveToolLocations(settingsFilePath(), {ui->leqt->text(), ui->leqtifw->text(), ui->le1->text()}, console()))
        return;

    const PackagingInputs inputs{toolFolder(ui->leqt->text()), toolFolder(ui->leqtifw->text()), ui->le1->text(),
                                 ui->le2->text(), ui->le3->text()};
    ToolRunner tools(*process, console(), &cancellation);
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    const PackagingWorld world{
        console(),
        tools,
        [this] { return ui->checkBox_2->isChecked(); },
        [this] { return ui->checkBox_1->isChecked(); },
        processPendingEvents,
        [this](const QString &folder) { return getGitVersion(folder); },
        QDate::currentDate(),
        pluginShareFolder(site.pluginServer),
        ToolLimits(),
        hostFoldersOfThisProcess(),
        &cancellation,
        InstallerCompression{installerCompressionKey(), site.installerCompression},
    };
    const PackagingResult result = runPackaging(inputs, world);

    switch (result.focus) {
    case FocusTarget::ProductPicker:
        ui->pb2->setFocus();
        break;
    case FocusTarget::ProjectPicker:
        ui->pb3->setFocus();
        break;
    case FocusTarget::StagingPicker:
        ui->pb1->setFocus();
        break;
    case FocusTarget::None:
        break;
    }
    ui->pb_upload->setEnabled(result.uploadReady());
}

void MainWindow::on_pb_upload_clicked()
{
    // An upload may be repeated, so the button comes back as it was; the lock
    // restores only the package button.
    const bool uploadWasEnabled = ui->pb_upload->isEnabled();
    {
        Cancellation cancellation;
        const RunningWork::Scope busy(m_work, RunningWork::Kind::Upload, cancellation);
        const ActionButtonsLock lock(ui->pb_package, ui->pb_upload);
        const SiteSettings site = loadSiteSettings(settingsFilePath());
        const auto connection = makeShareConnection();
        KeychainCredentialStore credentials;
        uploadRelease(ui->le1->text(), {site.releaseServer, releaseServerKey(), site.releaseUser}, *connection,
                      credentials, console(), processPendingEvents, &cancellation);
    }
    ui->pb_upload->setEnabled(uploadWasEnabled);
    closeIfAsked();
}

void MainWindow::on_pb2_clicked()
{
    pickFileInto(ui->le2, productPickerStartFolder(QCoreApplication::applicationDirPath()),
                 QStringLiteral("Starlingcraft (Starlingcraft.exe)"), QStringLiteral("选择Starlingcraft.exe为%1"),
                 QStringLiteral("取消选择Starlingcraft.exe"), console());
}

void MainWindow::on_pb3_clicked()
{
    pickFileInto(ui->le3, projectPickerStartFolder(QCoreApplication::applicationDirPath()),
                 QStringLiteral("KORPA (KORPA.pro)"), QStringLiteral("选择KORPA.pro为%1"),
                 QStringLiteral("取消选择KORPA.pro"), console());
}

void MainWindow::deleteDebugFiles(QString folderPath)
{
    pruneDebugLibraries(folderPath, console());
}

void MainWindow::copyDir(QString sourceDir, QString targetDir, QStringList filter, bool overwrite)
{
    copyDirectoryTree(sourceDir, targetDir, filter, overwrite, console(), processPendingEvents);
}
