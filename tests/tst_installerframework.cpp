// A whole packaging run with the real repogen, binarycreator and archivegen
// of the Qt Installer Framework (its Linux build), the stand-ins only for
// windeployqt.exe and robocopy: what the run hands the framework must be
// accepted by it, and the offline installer must install the payload,
// whether the framework compressed it or archives were made at once.

#include "packaging/PackagingJob.h"
#include "packaging/StagingLayout.h"
#include "publish/ReleaseCheck.h"
#include "support/CollectingLog.h"
#include "support/CompleteRun.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/SampleRelease.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// A real framework on a sample of a few files takes seconds; the limits only
// keep a hung tool from holding the test until CTest's own timeout.
constexpr int frameworkLimitMs = 180000;

const QString versionString = SampleRelease::versionString();

// Unpacks the framework's archive into folder/bin and lays binarycreator out
// under the name the run starts on Windows. Returns the bin folder, or an
// empty text after a failure it has reported.
QString unpackFramework(const QString &archive, const QString &folder)
{
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xJf"), archive, QStringLiteral("-C"), folder});
    if (!tar.waitForFinished(120000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(tar.readAllStandardError());
        QTest::qFail(qPrintable(QStringLiteral("cannot unpack %1: %2").arg(archive, reason)), __FILE__, __LINE__);
        return QString();
    }
    const QString bin = folder + QStringLiteral("/bin");
    if (!QFile::rename(bin + QStringLiteral("/binarycreator"), bin + QStringLiteral("/binarycreator.exe"))) {
        QTest::qFail("the archive holds no bin/binarycreator", __FILE__, __LINE__);
        return QString();
    }
    return bin;
}

// The element text of a package's child in Updates.xml; empty when absent.
QString packageField(const QDomDocument &updates, const QString &package, const QString &field)
{
    const QDomNodeList packages = updates.documentElement().elementsByTagName(QStringLiteral("PackageUpdate"));
    for (int i = 0; i < packages.size(); ++i) {
        const QDomElement element = packages.at(i).toElement();
        if (element.firstChildElement(QStringLiteral("Name")).text() == package)
            return element.firstChildElement(field).text();
    }
    return QString();
}

// Installs an offline installer without a display or questions into target;
// the framework writes its own cache and settings below home.
QString installHeadless(const QString &installer, const QString &target, const QString &home)
{
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(installer, {QStringLiteral("--root"), target, QStringLiteral("--cache-path"),
                              home + QStringLiteral("/cache"), QStringLiteral("--al"), QStringLiteral("--am"),
                              QStringLiteral("-c"), QStringLiteral("install")});
    const bool finished = install.waitForFinished(frameworkLimitMs);
    const QString output = QString::fromLocal8Bit(install.readAll());
    if (!finished || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0)
        return QStringLiteral("installer failed:\n") + output;
    return QString();
}

// What the framework writes beside the payload for its own maintenance.
bool isFrameworkFile(const QString &relativePath)
{
    static const QStringList ownFiles{
        QStringLiteral("InstallationLog.txt"), QStringLiteral("components.xml"),
        QStringLiteral("installer.dat"),       QStringLiteral("maintenancetool"),
        QStringLiteral("maintenancetool.dat"), QStringLiteral("maintenancetool.ini"),
        QStringLiteral("network.xml"),
    };
    return ownFiles.contains(relativePath) || relativePath.startsWith(QStringLiteral("installerResources/"));
}

} // namespace

class InstallerFrameworkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void offlineInstallerInstallsThePayload_data();
    void offlineInstallerInstallsThePayload();
    void releaseThatDoesNotHoldItsPayloadIsNotComplete_data();
    void releaseThatDoesNotHoldItsPayloadIsNotComplete();

private:
    QString m_archive;
};

void InstallerFrameworkTest::initTestCase()
{
    m_archive = qEnvironmentVariable("QTIFW_ARCHIVE");
    if (m_archive.isEmpty() || !QFileInfo(m_archive).isFile()) {
        QSKIP(qPrintable(QStringLiteral("the Qt Installer Framework's Linux tools are not there (QTIFW_ARCHIVE=\"%1\"); "
                                        "this test needs qtifw-4.8.1-linux-x64.tar.xz")
                             .arg(m_archive)));
    }
}

void InstallerFrameworkTest::offlineInstallerInstallsThePayload_data()
{
    QTest::addColumn<QString>("parts");   // installer/threads
    QTest::addColumn<bool>("compressionSet");
    QTest::addColumn<QString>("level");

    QTest::newRow("one part: the tools compress at their own level") << QStringLiteral("1") << false << QString();
    QTest::newRow("two archives at once at the tools' level") << QStringLiteral("2") << false << QString();
    QTest::newRow("two archives at once, fastest useful compression")
        << QStringLiteral("2") << true << QStringLiteral("1");
}

void InstallerFrameworkTest::offlineInstallerInstallsThePayload()
{
    QFETCH(QString, parts);
    QFETCH(bool, compressionSet);
    QFETCH(QString, level);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SampleRelease sample(folder.filePath(QStringLiteral("sample")));
    QDir().mkpath(folder.filePath(QStringLiteral("framework")));
    const QString frameworkBin = unpackFramework(m_archive, folder.filePath(QStringLiteral("framework")));
    QVERIFY(!frameworkBin.isEmpty());

    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = ToolLimits{frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs};
    if (compressionSet)
        run.compression = {QStringLiteral("installer/compression"), level};
    run.threads.count = parts;
    // Proved as an operator's run is, two archives read back at once.
    run.proof.verify = std::nullopt;
    run.threads.processorCores = 2;
    PackagingInputs inputs = HeadlessRun::inputsFor(sample);
    inputs.qtifwBinFolder = frameworkBin;

    // The payload as the installer tools would find it without archives:
    // the same run in a staging folder of its own, with no installer asked
    // for, stops before anything is compressed.
    HeadlessRun plainRun;
    plainRun.pluginShareFolder = sample.pluginShareFolder();
    plainRun.online = false;
    plainRun.offline = false;
    plainRun.threads.count = parts;
    PackagingInputs plainInputs = inputs;
    plainInputs.stagingFolder = folder.filePath(QStringLiteral("sample/plain-staging"));
    QVERIFY2(plainRun.package(plainInputs).uploadReady(), qPrintable(plainRun.logLines().join(QLatin1Char('\n'))));

    const PackagingResult result = run.package(inputs);

    const QStringList lines = run.logLines();
    QVERIFY2(result.uploadReady(), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.filter(QStringLiteral("改由安装工具自己压缩")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    // The offline installer came from the repository, not from a second
    // compression of the packages.
    QVERIFY2(lines.filter(QStringLiteral("from output/repository failed")).isEmpty(),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.filter(QStringLiteral("安装包校验通过")).size(), 1);
    QVERIFY(!QFileInfo::exists(sample.stagingFolder() + QStringLiteral("/release-proof")));

    const QString staging = sample.stagingFolder();
    QFile updatesFile(staging + QStringLiteral("/output/repository/Updates.xml"));
    QVERIFY(updatesFile.open(QIODevice::ReadOnly));
    QDomDocument updates;
    QVERIFY(updates.setContent(&updatesFile));
    QCOMPARE(packageField(updates, QStringLiteral("Starlingcraft"), QStringLiteral("Version")), versionString);
    QCOMPARE(packageField(updates, QStringLiteral("Starlingcraft"), QStringLiteral("ReleaseDate")),
             QStringLiteral("2024-05-17"));
    QCOMPARE(packageField(updates, QStringLiteral("RuntimeEnv"), QStringLiteral("Version")), QStringLiteral("1.0"));
    // The repository lists the archives made at once as they are; with one
    // part, and for the runtime always, the framework's own.
    const QString archives =
        packageField(updates, QStringLiteral("Starlingcraft"), QStringLiteral("DownloadableArchives"));
    if (parts == QLatin1String("2"))
        QCOMPARE(archives, QStringLiteral("payload-1.7z,payload-2.7z"));
    else
        QVERIFY2(!archives.isEmpty() && !archives.contains(QStringLiteral("payload-")), qPrintable(archives));
    const QString runtimeArchives =
        packageField(updates, QStringLiteral("RuntimeEnv"), QStringLiteral("DownloadableArchives"));
    QVERIFY2(!runtimeArchives.isEmpty() && !runtimeArchives.contains(QStringLiteral("payload-")),
             qPrintable(runtimeArchives));
    const QString payloadFolder = staging + QStringLiteral("/packages/Starlingcraft/data");
    QCOMPARE(lines.filter(QStringLiteral(".7z success.")).size(), parts == QLatin1String("2") ? 2 : 0);
    if (parts == QLatin1String("2")) {
        QCOMPARE(FileTree::entries(payloadFolder),
                 (QStringList{QStringLiteral("payload-1.7z"), QStringLiteral("payload-2.7z")}));
    }
    QVERIFY(QFileInfo(staging + QStringLiteral("/output/online_installer_") + versionString).isExecutable());

    // The framework's own repository, as the run recorded it, is what the
    // upload lets through.
    CollectingLog check;
    QCOMPARE(checkReleaseBeforeUpload(StagingLayout(staging), check).verdict, ReleaseCheck::Verdict::Passed);
    QCOMPARE(check.lines, QStringList());

    const QString target = folder.filePath(QStringLiteral("installed"));
    const QString home = folder.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString installFailure =
        installHeadless(staging + QStringLiteral("/output/offline_installer_") + versionString, target, home);
    QVERIFY2(installFailure.isEmpty(), qPrintable(installFailure));

    // Both packages' data folders land in the one target folder.
    QMap<QString, QString> payload;  // relative path -> file it came from
    const QString plainStaging = plainInputs.stagingFolder;
    for (const QString &data : {plainStaging + QStringLiteral("/packages/Starlingcraft/data"),
                                plainStaging + QStringLiteral("/packages/RuntimeEnv/data")}) {
        for (const QString &file : FileTree::filesBelow(data))
            payload.insert(file, data + QLatin1Char('/') + file);
    }
    QVERIFY(payload.contains(QStringLiteral("Starlingcraft.exe")));
    QVERIFY(payload.contains(QStringLiteral("RuntimeEnv/opencv_world452.dll")));

    QStringList installed;
    for (const QString &file : FileTree::filesBelow(target)) {
        if (!isFrameworkFile(file))
            installed.append(file);
    }
    installed.sort();
    QCOMPARE(installed, payload.keys());
    for (auto it = payload.cbegin(); it != payload.cend(); ++it)
        QVERIFY2(FileTree::readFile(target + QLatin1Char('/') + it.key()) == FileTree::readFile(it.value()),
                 qPrintable(it.key()));

    // What a repogen stopped while compressing leaves: its archive cut to
    // nothing, beside the .sha1 of the whole one. Recorded as it stands, it
    // still does not pass.
    // With the payload in parts the archives carry the parts' names.
    const QString component = staging + QStringLiteral("/output/repository/Starlingcraft");
    QStringList payloadArchives;
    for (const QString &name : QDir(component).entryList({QStringLiteral("*.7z")}, QDir::Files, QDir::Name)) {
        if (!name.endsWith(QLatin1String("meta.7z")))
            payloadArchives.append(name);
    }
    QVERIFY(!payloadArchives.isEmpty());
    const QString archive = component + QLatin1Char('/') + payloadArchives.first();
    QVERIFY(QFile::resize(archive, 0));
    QVERIFY(recordCompleteRun(staging));
    CollectingLog refusal;
    QCOMPARE(checkReleaseBeforeUpload(StagingLayout(staging), refusal).verdict, ReleaseCheck::Verdict::Refused);
    QCOMPARE(refusal.lines,
             QStringList{QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：文件是空的").arg(archive)});
}

void InstallerFrameworkTest::releaseThatDoesNotHoldItsPayloadIsNotComplete_data()
{
    // What archivegen does to its part, as a shell wrapper around the real one.
    QTest::addColumn<QString>("misdeed");
    QTest::addColumn<QString>("line");  // how the proof names it; "%1": the staging folder

    QTest::newRow("one file left out")
        << QStringLiteral("for entry in \"$@\"; do find \"$entry\" -name starlingcraft_zh.qm -exec rm -f {} + "
                          "2>/dev/null; done\n"
                          "exec \"$real\" \"$@\"\n")
        << QStringLiteral("安装包中缺少文件：packages/Starlingcraft/data/translations/starlingcraft_zh.qm");
    QTest::newRow("one file with other bytes")
        << QStringLiteral("for entry in \"$@\"; do find \"$entry\" -name Starlingcraft.exe "
                          "-exec sh -c 'printf tampered >> \"$1\"' sh {} \\; 2>/dev/null; done\n"
                          "exec \"$real\" \"$@\"\n")
        << QStringLiteral("安装包中的文件与安装内容不同：packages/Starlingcraft/data/Starlingcraft.exe（"
                          "output/repository/Starlingcraft/V1.5.2.3.4payload-");
    // repogen cannot open it as an archive and so compresses it as a file.
    QTest::newRow("random bytes as the archive")
        << QStringLiteral("\"$real\" \"$@\" || exit $?\n"
                          "case \"$3\" in */payload-1.7z) head -c 5000 /dev/urandom > \"$3\" ;; esac\n")
        << QStringLiteral("安装包中多出文件：packages/Starlingcraft/data/payload-1.7z（");
    // Its headers whole, so that repogen takes it as it is, its first
    // compressed bytes overwritten.
    QTest::newRow("an archive that cannot be read")
        << QStringLiteral("\"$real\" \"$@\" || exit $?\n"
                          "case \"$3\" in */payload-1.7z) printf 'garbage!garbage!' | "
                          "dd of=\"$3\" bs=1 seek=32 conv=notrunc 2>/dev/null ;; esac\n")
        << QStringLiteral("无法读取压缩包：%1/output/repository/Starlingcraft/V1.5.2.3.4payload-1.7z（");
}

void InstallerFrameworkTest::releaseThatDoesNotHoldItsPayloadIsNotComplete()
{
    QFETCH(QString, misdeed);
    QFETCH(QString, line);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SampleRelease sample(folder.filePath(QStringLiteral("sample")));
    QDir().mkpath(folder.filePath(QStringLiteral("framework")));
    const QString frameworkBin = unpackFramework(m_archive, folder.filePath(QStringLiteral("framework")));
    QVERIFY(!frameworkBin.isEmpty());
    const QString archivegen = frameworkBin + QStringLiteral("/archivegen");
    QVERIFY(QFile::rename(archivegen, archivegen + QStringLiteral(".real")));
    FileTree::writeFile(frameworkBin, QStringLiteral("archivegen"),
                        (QStringLiteral("#!/bin/sh\nreal=\"$(dirname \"$0\")/archivegen.real\"\n") + misdeed).toUtf8());
    QVERIFY(QFile::setPermissions(archivegen, QFile::permissions(archivegen) | QFileDevice::ExeOwner));

    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = ToolLimits{frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs};
    run.threads.count = QStringLiteral("2");
    run.threads.processorCores = 2;
    run.proof.verify = std::nullopt;
    PackagingInputs inputs = HeadlessRun::inputsFor(sample);
    inputs.qtifwBinFolder = frameworkBin;

    const PackagingResult result = run.package(inputs);

    const QStringList lines = run.logLines();
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(!result.uploadReady(), qPrintable(all));
    // The framework took the misdeed without a word; only reading back tells.
    QVERIFY2(lines.filter(QStringLiteral(" failed: ")).isEmpty(), qPrintable(all));
    const QString expected = QString(line).replace(QStringLiteral("%1"), sample.stagingFolder());
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&expected](const QString &each) { return each.startsWith(expected); }),
             qPrintable(all));
    QCOMPARE(lines.last(), QStringLiteral("打包未完成，失败的步骤：校验安装包"));
    QVERIFY(!QFileInfo::exists(sample.stagingFolder() + QStringLiteral("/release-proof")));

    CollectingLog refusal;
    QCOMPARE(checkReleaseBeforeUpload(StagingLayout(sample.stagingFolder()), refusal).verdict,
             ReleaseCheck::Verdict::Refused);
}

QTEST_GUILESS_MAIN(InstallerFrameworkTest)
#include "tst_installerframework.moc"
