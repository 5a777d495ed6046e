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
#include "support/GitRepository.h"
#include "support/SampleRelease.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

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

// Runs one of the framework's programs without a display or questions; it
// writes its own cache and settings below home. Empty, or what went wrong.
QString runHeadless(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, arguments + QStringList{QStringLiteral("--cache-path"), home + QStringLiteral("/cache"),
                                               QStringLiteral("--al"), QStringLiteral("--am")});
    const bool finished = run.waitForFinished(frameworkLimitMs);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!finished || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return QFileInfo(program).fileName() + QStringLiteral(" failed:\n") + output;
    return QString();
}

// Installs an offline installer into target.
QString installHeadless(const QString &installer, const QString &target, const QString &home)
{
    return runHeadless(installer, {QStringLiteral("--root"), target, QStringLiteral("-c"), QStringLiteral("install")},
                       home);
}

// The one repository an online installer or a maintenance tool reads,
// instead of the address its configuration names.
QStringList fromRepository(const QString &repository)
{
    return {QStringLiteral("--st"), QStringLiteral("file://") + repository};
}

QDomDocument readUpdates(const QString &repository)
{
    QFile file(repository + QStringLiteral("/Updates.xml"));
    QDomDocument updates;
    if (file.open(QIODevice::ReadOnly))
        updates.setContent(&file);
    return updates;
}

// What the framework states of the combined metadata archive.
QString metadataNameOf(const QDomDocument &updates)
{
    return updates.documentElement().firstChildElement(QStringLiteral("MetadataName")).text();
}

// The minute repogen gave the archive, the start of its SHA-1 after it.
const QRegularExpression ownMetadataName(
    QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}-\\d{4})_([0-9a-f]{12})_meta\\.7z$"));

// The repository's combined metadata archive carries a name of its own,
// stated in Updates.xml beside the SHA-1 of it, and no other is left
// beside it. Empty, or what is wrong.
QString metadataNamingProblem(const QString &repository)
{
    const QDomDocument updates = readUpdates(repository);
    const QString name = metadataNameOf(updates);
    const QRegularExpressionMatch match = ownMetadataName.match(name);
    if (!match.hasMatch())
        return QStringLiteral("Updates.xml names the metadata archive \"%1\"").arg(name);
    const QByteArray sha1 = QCryptographicHash::hash(FileTree::readFile(repository + QLatin1Char('/') + name),
                                                     QCryptographicHash::Sha1)
                                .toHex();
    if (updates.documentElement().firstChildElement(QStringLiteral("SHA1")).text().toLatin1() != sha1)
        return QStringLiteral("the SHA-1 stated for %1 is not its own").arg(name);
    if (!sha1.startsWith(match.captured(2).toLatin1()))
        return QStringLiteral("%1 does not carry the start of its SHA-1 %2").arg(name, QString::fromLatin1(sha1));
    const QStringList archives = QDir(repository).entryList({QStringLiteral("*_meta.7z")}, QDir::Files);
    if (archives != QStringList{name})
        return QStringLiteral("metadata archives beside Updates.xml: %1").arg(archives.join(QStringLiteral(", ")));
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

// Copies every file of a repository onto the share's, Updates.xml last, as
// the upload orders them; files of the same name are replaced.
bool copyOverShare(const QString &repository, const QString &share)
{
    QStringList files = FileTree::filesBelow(repository);
    files.removeOne(QStringLiteral("Updates.xml"));
    files.append(QStringLiteral("Updates.xml"));
    for (const QString &file : files) {
        const QString target = share + QLatin1Char('/') + file;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(repository + QLatin1Char('/') + file, target))
            return false;
    }
    return true;
}

} // namespace

class InstallerFrameworkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void offlineInstallerInstallsThePayload_data();
    void offlineInstallerInstallsThePayload();
    void releasesOfOneMinuteKeepMetadataNamesOfTheirOwn();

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

    const QString staging = sample.stagingFolder();
    const QDomDocument updates = readUpdates(staging + QStringLiteral("/output/repository"));
    QVERIFY(!updates.isNull());
    // The offline installer below was built from the repository after the
    // rename, so its installing the payload shows the framework reads it.
    const QString namingProblem = metadataNamingProblem(staging + QStringLiteral("/output/repository"));
    QVERIFY2(namingProblem.isEmpty(), qPrintable(namingProblem));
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

// repogen names the combined metadata archive after the minute, so the
// second of two releases made in one minute would have overwritten the
// archive the share's live Updates.xml still names. Each release keeps one
// of its own, and a customer's maintenance tool updates from a share that
// received the second release over the first.
void InstallerFrameworkTest::releasesOfOneMinuteKeepMetadataNamesOfTheirOwn()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SampleRelease sample(folder.filePath(QStringLiteral("sample")));
    QDir().mkpath(folder.filePath(QStringLiteral("framework")));
    const QString frameworkBin = unpackFramework(m_archive, folder.filePath(QStringLiteral("framework")));
    QVERIFY(!frameworkBin.isEmpty());
    const QString executable = sample.productExecutable();
    const QByteArray firstProduct = "Starlingcraft 2.3.4";
    const QByteArray secondProduct = "Starlingcraft 2.3.5, rebuilt";

    const auto package = [&](const QString &release, const QByteArray &product) -> QString {
        FileTree::writeFileAt(executable, product);
        if (sample.hasRealRepository()) {
            GitRepository source(sample.sourceTree());
            source.commitFile(QStringLiteral("notes.txt"), release.toUtf8(), QStringLiteral("release ") + release);
            source.tag(release);
        } else {
            sample.writeFile(QStringLiteral("source/.git/describe"), release.toUtf8() + '\n');
        }
        HeadlessRun run;
        run.pluginShareFolder = sample.pluginShareFolder();
        run.limits = ToolLimits{frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs};
        run.offline = false;
        PackagingInputs inputs = HeadlessRun::inputsFor(sample);
        inputs.qtifwBinFolder = frameworkBin;
        inputs.stagingFolder = folder.filePath(QStringLiteral("staging-") + release);
        if (!run.package(inputs).uploadReady())
            return QString();
        return StagingLayout(inputs.stagingFolder).repository;
    };

    // Two runs take seconds; should a minute turn between them, the pair is
    // made again.
    QString first;
    QString second;
    QString firstName;
    QString secondName;
    QString firstRelease;
    for (int attempt = 0; attempt < 3; ++attempt) {
        firstRelease = QStringLiteral("2.3.4.%1").arg(attempt);
        first = package(firstRelease, firstProduct);
        second = package(QStringLiteral("2.3.5.%1").arg(attempt), secondProduct);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        firstName = metadataNameOf(readUpdates(first));
        secondName = metadataNameOf(readUpdates(second));
        if (ownMetadataName.match(firstName).captured(1) == ownMetadataName.match(secondName).captured(1))
            break;
    }
    for (const QString &repository : {first, second}) {
        const QString problem = metadataNamingProblem(repository);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    QCOMPARE(ownMetadataName.match(secondName).captured(1), ownMetadataName.match(firstName).captured(1));
    QVERIFY2(firstName != secondName, qPrintable(firstName));

    // A customer installs the first release from the share...
    const QString share = folder.filePath(QStringLiteral("share/repository"));
    QVERIFY(copyOverShare(first, share));
    const QString target = folder.filePath(QStringLiteral("installed"));
    const QString home = folder.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString onlineInstaller =
        QFileInfo(first).path() + QStringLiteral("/online_installer_V1.5.") + firstRelease;
    QString failure = runHeadless(
        onlineInstaller, fromRepository(share) + QStringList{QStringLiteral("--root"), target, QStringLiteral("-c"),
                                                             QStringLiteral("install")},
        home);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(FileTree::readFile(target + QStringLiteral("/Starlingcraft.exe")), firstProduct);

    // ...the second arrives beside it, the first's metadata untouched...
    const QByteArray firstMetadata = FileTree::readFile(first + QLatin1Char('/') + firstName);
    QVERIFY(copyOverShare(second, share));
    QCOMPARE(FileTree::readFile(share + QLatin1Char('/') + firstName), firstMetadata);

    // ...and the maintenance tool updates to it through the new name.
    failure = runHeadless(target + QStringLiteral("/maintenancetool"),
                          fromRepository(share) + QStringList{QStringLiteral("-c"), QStringLiteral("update")}, home);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(FileTree::readFile(target + QStringLiteral("/Starlingcraft.exe")), secondProduct);
}

QTEST_GUILESS_MAIN(InstallerFrameworkTest)
#include "tst_installerframework.moc"
