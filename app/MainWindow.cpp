/*
 * Turns the form's clicks into jobs, and the jobs' results back into button states, focus and
 * questions. A packaging run and an upload take the same steps: beginWork() disables both action
 * buttons and enters the job in m_work, start() sets it going, and its finished handler settles
 * the upload button and calls endWork(). m_work.busy() keeps a second one from starting and makes
 * closeEvent() ask first; m_closeWhenIdle carries a yes from there to endWork(). Questions are
 * opened without blocking, so their handlers look at the state again once the answer comes.
 */
#include "app/MainWindow.h"

#include "settings/AppSettings.h"
#include "app/DownloadPage.h"
#include "app/PickerStartFolders.h"
#include "app/WindowFit.h"
#include "app/WorkIndicator.h"
#include "settings/ToolCheck.h"
#include "settings/ToolPaths.h"
#include "app/form/MainWindowForm.h"
#include "fsutil/DebugFilePruning.h"
#include "fsutil/DirectoryClearing.h"
#include "fsutil/DirectoryCopy.h"
#include "jobs/FileJob.h"
#include "packaging/PackagingJob.h"
#include "publish/ReleaseUpload.h"
#include "release/ReleaseJobs.h"
#include "tools/LogConsole.h"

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

// The steps build on one another: setupUi() makes the widgets, fitWindowToScreen() starts from the
// size set there, and the console needs the text browser before the first line can be logged.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_indicator(new WorkIndicator(*this))
{
    ui = new MainWindowForm;
    ui->setupUi(this);
    // On an available area of 1280 by 680, 16 and 40 pixels are kept for the frame, so the
    // designed 1160 by 653 shrinks to 1160 by 640.
    fitWindowToScreen(*this);
    // The pointer is not kept: console() finds the object again through the text browser.
    new LogConsole(ui->textBrowser);

    for (const QString &line : settingsFileLines(settingsFilePath()))
        console().appendLine(line);
    if (const auto refusal = settingsFileRefusal(settingsFilePath()))
        console().appendLine(*refusal);
    // Stored folders replace the defaults that setupUi() put into the fields; with nothing stored
    // the defaults stay.
    if (const auto stored = loadToolLocations(settingsFilePath())) {
        ui->leqt->setText(stored->qtBinFolder);
        ui->leqtifw->setText(stored->qtifwBinFolder);
        ui->le1->setText(stored->stagingFolder);
    }
    // Comes last, as it judges the fields' final texts and empties one whose tool is not found.
    checkToolPaths();
}

MainWindow::~MainWindow()
{
    // The form object has no parent to delete it; the widgets it points to belong to the window's
    // own object tree.
    delete ui;
}

LogConsole &MainWindow::console() const
{
    return *LogConsole::attachedTo(ui->textBrowser);
}

// True only when both tools were found, so startPackaging() goes no further, and stores no folder,
// with an emptied field.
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

void MainWindow::readOutput()
{
}

void MainWindow::readErrOutput()
{
}

void MainWindow::finishProcess(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode)
    Q_UNUSED(exitStatus)
}

void MainWindow::on_pushButton_clicked()
{
    console().appendLine(QStringLiteral("下载 QtInstallerFramework-windows-x64-4.8.1.exe"));
    QDesktopServices::openUrl(installerFrameworkDownloadUrl(loadSiteSettings(settingsFilePath()).mirrorHost));
}

void MainWindow::deleteDirectoryContents(QString dirPath)
{
    startFileWork(new FileJob([dirPath](LogSink &, const std::function<bool()> &) { emptyDirectory(dirPath); },
                              this));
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
    // Closing now would cut the work off and leave the tree or the share half
    // written, so the window stays until the job has finished.
    event->ignore();
    // A further attempt to close must neither cancel twice nor stack a second question; the open
    // one is found by its object name.
    if (m_work.cancelRequested() || findChild<QMessageBox *>(QStringLiteral("exitQuestion")))
        return;
    // Asked without a loop of its own: the job goes on meanwhile, and may
    // even finish before the answer comes.
    auto *question = new QMessageBox(QMessageBox::Question, windowTitle(), m_work.exitQuestion(),
                                     QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("exitQuestion"));
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        if (question->standardButton(question->clickedButton()) != QMessageBox::Yes)
            return;
        // The flag is set before cancel() so that endWork() finds it whenever the job finishes. If
        // the job ended before the answer, no endWork() is still to come, and the close is queued
        // here instead, to run after this handler has returned.
        m_closeWhenIdle = true;
        if (m_work.busy())
            m_work.cancel();
        else
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    question->open();
}

void MainWindow::beginWork(RunningWork::Kind kind, Job *job)
{
    // Neither button may start work inside the other's: the package button
    // comes back when the job ends, the upload button as the job decides.
    ui->pb_package->setEnabled(false);
    ui->pb_upload->setEnabled(false);
    m_work.begin(kind, job);
    LogConsole *const log = &console();
    connect(job, &Job::line, log, [log](const QString &text) { log->appendLine(text); });
    m_indicator->begin();
    connect(job, &Job::progress, m_indicator, &WorkIndicator::show);
}

void MainWindow::endWork(Job *job, bool complete)
{
    // m_work must be idle before close() below, or closeEvent() would take the window for busy and
    // ignore the event.
    m_work.end();
    m_indicator->end(complete);
    ui->pb_package->setEnabled(true);
    // This runs inside the job's own finished signal, so the job may only be deleted once control
    // is back in the event loop.
    job->deleteLater();
    if (m_closeWhenIdle)
        close();
}

void MainWindow::on_pb_package_clicked()
{
    startPackaging(false);
}

void MainWindow::startPackaging(bool emptyUnrecognisedStaging)
{
    // A yes to askToEmpty() also leads here without passing the package button, so the button's
    // disabled state alone is not enough.
    if (m_work.busy())
        return;
    // Goes off before the checks, so an attempt that ends at one of them leaves it off until a
    // later run is uploadReady().
    ui->pb_upload->setEnabled(false);
    if (!checkToolPaths())
        return;
    // The staging folder waits for the run's guard: a folder it refuses
    // must not come back at the next start.
    if (!saveToolFolders(settingsFilePath(), ui->leqt->text(), ui->leqtifw->text(), console()))
        return;

    // A copy, because pb1 stays usable during the run: the folder saved and asked about below must
    // be the one the run was given.
    const QString stagingFolder = ui->le1->text();
    // Filled by position: checkBox_2 (在线包) comes before checkBox_1 (离线包).
    const PackagingRequest request{{toolFolder(ui->leqt->text()), toolFolder(ui->leqtifw->text()), stagingFolder,
                                    ui->le2->text(), ui->le3->text()},
                                   ui->checkBox_2->isChecked(),
                                   ui->checkBox_1->isChecked(),
                                   emptyUnrecognisedStaging};
    PackagingJob *const job = makePackagingJob(request, StartedFrom::Window, this);
    beginWork(RunningWork::Kind::Packaging, job);
    connect(job, &PackagingJob::finished, this, [this, job, stagingFolder](const PackagingResult &result) {
        // Depends on the folder's acceptance alone, so it is stored even when the run did not
        // complete.
        if (result.stagingAccepted)
            saveStagingFolder(settingsFilePath(), stagingFolder, console());
        focusAfterRun(result.focus);
        ui->pb_upload->setEnabled(result.uploadReady());
        endWork(job, result.ending == RunEnding::Completed);
        if (result.unrecognisedStaging && !m_closeWhenIdle)
            askToEmpty(stagingFolder, *result.unrecognisedStaging);
    });
    job->start();
}

void MainWindow::askToEmpty(const QString &stagingFolder, const StagingContents &contents)
{
    // The names are added after arg() has filled the text, so a percent sign in a file name stays
    // as it is.
    QString named = contents.firstEntries.join(QLatin1Char('\n'));
    // With 12 entries and 5 names given, the dots show that the list is cut short; with 5 of 5
    // they are left out.
    if (contents.entryCount > contents.firstEntries.size())
        named += QStringLiteral("\n……");
    // Asked without a loop of its own, like the question at closing; the
    // answer starts the run anew, with the folder as it then is.
    const QString text = QStringLiteral("打包文件夹 %1 里有 %2 个文件或文件夹，不是以前打包留下的：")
                             .arg(QDir::toNativeSeparators(stagingFolder), QString::number(contents.entryCount))
        + QLatin1Char('\n') + named + QStringLiteral("\n\n") + QStringLiteral("清空后无法恢复。确定要清空并打包吗？");
    auto *question = new QMessageBox(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("emptyStagingQuestion"));
    question->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    question->button(QMessageBox::No)->setText(QStringLiteral("否"));
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        // A yes goes through startPackaging() from the top, so the busy test, the tool check and
        // the saving of the tool folders happen again.
        if (question->standardButton(question->clickedButton()) == QMessageBox::Yes)
            startPackaging(true);
    });
    question->open();
}

void MainWindow::focusAfterRun(FocusTarget focusTarget)
{
    // Each target leads to the button that refills its field: pb2 for le2, pb3 for le3, pb1 for
    // le1.
    switch (focusTarget) {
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
}

void MainWindow::on_pb_upload_clicked()
{
    if (m_work.busy())
        return;
    // An upload may be repeated, so the button comes back as it was.
    startUpload(UploadOptions(), ui->pb_upload->isEnabled());
}

void MainWindow::startUpload(const UploadOptions &options, bool uploadWasEnabled)
{
    // The staging folder of the click, also when an older release is
    // confirmed later.
    const QString stagingFolder = ui->le1->text();
    UploadJob *const job = makeUploadJob(stagingFolder, options, StartedFrom::Window, this);
    beginWork(RunningWork::Kind::Upload, job);
    connect(job, &UploadJob::finished, this, [this, job, uploadWasEnabled](UploadOutcome outcome) {
        // beginWork() disabled the button, so the state read before it is put back here, whatever
        // the outcome.
        ui->pb_upload->setEnabled(uploadWasEnabled);
        // Copied out before endWork() schedules the job for deletion; the question works on this
        // copy.
        const OlderRelease older = job->olderRelease();
        endWork(job, outcome == UploadOutcome::Uploaded);
        if (outcome == UploadOutcome::OlderThanShare && !m_closeWhenIdle)
            askToUploadOlder(older, uploadWasEnabled);
    });
    job->start();
}

// Asked once the refused upload has ended, without a loop of its own: the
// share was read by a job, and the answer starts another.
void MainWindow::askToUploadOlder(const OlderRelease &older, bool uploadWasEnabled)
{
    auto *question = new QMessageBox(QMessageBox::Question, windowTitle(),
                                     QStringLiteral("要上传的 %1 比发布服务器上的 %2 旧。仍然上传吗？")
                                         .arg(older.release, older.onShare),
                                     QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("olderReleaseQuestion"));
    question->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    question->button(QMessageBox::No)->setText(QStringLiteral("否"));
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question, uploadWasEnabled] {
        if (question->standardButton(question->clickedButton()) != QMessageBox::Yes || m_work.busy())
            return;
        UploadOptions options;
        // The permission lives only in these options: the next click on the upload button starts
        // with fresh ones.
        options.allowOlder = true;
        startUpload(options, uploadWasEnabled);
    });
    question->open();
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
    startFileWork(new FileJob(
        [folderPath](LogSink &log, const std::function<bool()> &) { pruneDebugLibraries(folderPath, log); }, this));
}

void MainWindow::copyDir(QString sourceDir, QString targetDir, QStringList filter, bool overwrite)
{
    // The capture copies all four arguments into the job, since the slot returns while the job
    // goes on.
    startFileWork(new FileJob(
        [=](LogSink &log, const std::function<bool()> &stopRequested) {
            copyDirectoryTree(sourceDir, targetDir, filter, overwrite, log, {}, stopRequested);
        },
        this));
}

// Connects the job's lines and its deletion before starting it. Such a job is not entered in
// m_work, so the action buttons and the question at closing take no account of it.
void MainWindow::startFileWork(FileJob *job)
{
    LogConsole *const log = &console();
    connect(job, &Job::line, log, [log](const QString &text) { log->appendLine(text); });
    connect(job, &FileJob::finished, job, &QObject::deleteLater);
    job->start();
}
