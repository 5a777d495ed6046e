// A whole packaging run with the real repogen, binarycreator and archivegen
// of the Qt Installer Framework (its Linux build), the stand-ins only for
// windeployqt.exe and robocopy: what the run hands the framework must be
// accepted by it, and the offline installer must install the payload,
// whether the framework compressed it or archives were made at once.

#include "packaging/ArchiveCache.h"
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

// A sample release and the framework's tools, unpacked for one test in a
// temporary folder of its own; the inputs name both.
struct FrameworkSample
{
    explicit FrameworkSample(const QString &frameworkArchive)
        : sample(folder.filePath(QStringLiteral("sample")))
        , inputs(HeadlessRun::inputsFor(sample))
        , cache(folder.filePath(QStringLiteral("cache")))
        , share(folder.filePath(QStringLiteral("share/repository")))
    {
        QDir().mkpath(folder.filePath(QStringLiteral("framework")));
        inputs.qtifwBinFolder = unpackFramework(frameworkArchive, folder.filePath(QStringLiteral("framework")));
    }

    bool ready() const { return folder.isValid() && !inputs.qtifwBinFolder.isEmpty(); }

    QTemporaryDir folder;
    SampleRelease sample;
    PackagingInputs inputs;
    const QString cache;  // for the archive cache, not made yet
    const QString share;  // for a release share's repository, not made yet
};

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

// Installs the offline installer and compares what it installed with the
// data folders of both packages as a run that compresses nothing leaves
// them, byte for byte. Empty when they agree; otherwise what differs.
QString installsThePayload(const QString &installer, const QString &plainStaging, const QString &scratch)
{
    const QString target = scratch + QStringLiteral("/installed");
    const QString home = scratch + QStringLiteral("/home");
    QDir().mkpath(home);
    const QString installFailure = installHeadless(installer, target, home);
    if (!installFailure.isEmpty())
        return installFailure;
    // Both packages' data folders land in the one target folder.
    QMap<QString, QString> payload;  // relative path -> file it came from
    for (const QString &data : {plainStaging + QStringLiteral("/packages/Starlingcraft/data"),
                                plainStaging + QStringLiteral("/packages/RuntimeEnv/data")}) {
        for (const QString &file : FileTree::filesBelow(data))
            payload.insert(file, data + QLatin1Char('/') + file);
    }
    if (!payload.contains(QStringLiteral("Starlingcraft.exe")) || !payload.contains(QStringLiteral("RuntimeEnv/opencv_world452.dll")))
        return QStringLiteral("the plain run's payload lacks its files");
    QStringList installed;
    for (const QString &file : FileTree::filesBelow(target)) {
        if (!isFrameworkFile(file))
            installed.append(file);
    }
    installed.sort();
    if (installed != payload.keys())
        return QStringLiteral("installed %1 instead of %2").arg(installed.join(QLatin1Char(',')), payload.keys().join(QLatin1Char(',')));
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        if (FileTree::readFile(target + QLatin1Char('/') + it.key()) != FileTree::readFile(it.value()))
            return QStringLiteral("%1 differs").arg(it.key());
    }
    return QString();
}

// What the upload leaves on the share, as far as a later run reads it: the
// repository, file for file.
bool publishToShare(const QString &staging, const QString &share)
{
    QDir().mkpath(share);
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), staging + QStringLiteral("/output/repository/."), share});
    return copy.waitForFinished(60000) && copy.exitCode() == 0;
}

// Every file of a component's folder in a repository with its bytes, but
// its metadata archive, which repogen makes anew from the package's meta
// folder every run (a few hundred bytes).
QMap<QString, QByteArray> componentFiles(const QString &repository, const QString &component)
{
    QMap<QString, QByteArray> files;
    const QString folder = repository + QLatin1Char('/') + component;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(QLatin1String("meta.7z")))
            files.insert(name, FileTree::readFile(folder + QLatin1Char('/') + name));
    }
    return files;
}

// A run of the same sample that compresses nothing, in a staging folder of
// its own: the payload as the installer must install it.
QString plainStagingOf(SampleRelease &sample, const QString &name)
{
    HeadlessRun plainRun;
    plainRun.pluginShareFolder = sample.pluginShareFolder();
    plainRun.online = false;
    plainRun.offline = false;
    PackagingInputs plainInputs = HeadlessRun::inputsFor(sample);
    plainInputs.stagingFolder = sample.folder() + QLatin1Char('/') + name;
    return plainRun.package(plainInputs).uploadReady() ? plainInputs.stagingFolder : QString();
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
    void unchangedRuntimeKeepsTheSharesArchives_data();
    void unchangedRuntimeKeepsTheSharesArchives();
    void runtimeChangedUnderTheSameVersionIsSaid_data();
    void runtimeChangedUnderTheSameVersionIsSaid();
    void proofOfAnEarlierRunIsComparedNotTrusted_data();
    void proofOfAnEarlierRunIsComparedNotTrusted();
    void twoRunsAtOnceShareOneCache();
    void releaseThatDoesNotHoldItsPayloadIsNotComplete_data();
    void releaseThatDoesNotHoldItsPayloadIsNotComplete();

private:
    // A run on the sample with the real framework, compressing in two parts,
    // keeping archives in cache and reading the release share at share.
    static void prepare(HeadlessRun &run, SampleRelease &sample, const QString &cache, const QString &share);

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

    FrameworkSample fixture(m_archive);
    QVERIFY(fixture.ready());
    const QTemporaryDir &folder = fixture.folder;
    SampleRelease &sample = fixture.sample;
    const QString frameworkBin = fixture.inputs.qtifwBinFolder;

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
    // The repository lists the archives made at once as they are, the
    // runtime's as well; with one part, the framework's own.
    const QString archives =
        packageField(updates, QStringLiteral("Starlingcraft"), QStringLiteral("DownloadableArchives"));
    if (parts == QLatin1String("2"))
        QCOMPARE(archives, QStringLiteral("payload-1.7z,payload-2.7z"));
    else
        QVERIFY2(!archives.isEmpty() && !archives.contains(QStringLiteral("payload-")), qPrintable(archives));
    const QString runtimeArchives =
        packageField(updates, QStringLiteral("RuntimeEnv"), QStringLiteral("DownloadableArchives"));
    if (parts == QLatin1String("2"))
        QVERIFY2(runtimeArchives.startsWith(QStringLiteral("RuntimeEnv-1.7z")), qPrintable(runtimeArchives));
    else
        QVERIFY2(!runtimeArchives.isEmpty() && !runtimeArchives.contains(QStringLiteral("-1.7z")),
                 qPrintable(runtimeArchives));
    const QString payloadFolder = staging + QStringLiteral("/packages/Starlingcraft/data");
    QCOMPARE(lines.filter(QStringLiteral("archivegen payload-")).filter(QStringLiteral(".7z success.")).size(),
             parts == QLatin1String("2") ? 2 : 0);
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

    const QString installed = installsThePayload(staging + QStringLiteral("/output/offline_installer_") + versionString,
                                                 plainInputs.stagingFolder, folder.filePath(QStringLiteral("install")));
    QVERIFY2(installed.isEmpty(), qPrintable(installed));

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

void InstallerFrameworkTest::prepare(HeadlessRun &run, SampleRelease &sample, const QString &cache,
                                     const QString &share)
{
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = ToolLimits{frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs, frameworkLimitMs};
    run.limits.archiveMs = frameworkLimitMs;
    run.threads.count = QStringLiteral("2");
    run.archiveCacheFolder = cache;
    run.releaseShareFolder = share;
    run.proof.verify = std::nullopt;
}

void InstallerFrameworkTest::unchangedRuntimeKeepsTheSharesArchives_data()
{
    QTest::addColumn<QString>("cacheBetween");  // what becomes of this desk's cache between the releases
    QTest::addColumn<int>("productParts");      // of the product's parts compressed again
    QTest::addColumn<bool>("damaged");
    // archives whose proof of the first release is used, not unpacked again
    QTest::addColumn<int>("provenBefore");

    QTest::newRow("kept: only the rebuilt executable's part") << QStringLiteral("kept") << 1 << false << 3;
    QTest::newRow("another desk: the runtime fetched from the share") << QStringLiteral("emptied") << 2 << false << 0;
    // The runtime comes from the share, the same bytes the first proof unpacked.
    QTest::newRow("every cached archive damaged") << QStringLiteral("damaged") << 2 << true << 2;
}

void InstallerFrameworkTest::unchangedRuntimeKeepsTheSharesArchives()
{
    QFETCH(QString, cacheBetween);
    QFETCH(int, productParts);
    QFETCH(bool, damaged);
    QFETCH(int, provenBefore);

    FrameworkSample fixture(m_archive);
    QVERIFY(fixture.ready());
    const QTemporaryDir &folder = fixture.folder;
    SampleRelease &sample = fixture.sample;
    const PackagingInputs inputs = fixture.inputs;
    const QString &cache = fixture.cache;
    const QString &share = fixture.share;
    const QString staging = sample.stagingFolder();
    const QString repository = staging + QStringLiteral("/output/repository");

    HeadlessRun first;
    prepare(first, sample, cache, share);
    QVERIFY2(first.package(inputs).uploadReady(), qPrintable(first.logLines().join(QLatin1Char('\n'))));
    // The key travels beside the archives, and no Updates.xml names it.
    QVERIFY(QFileInfo(repository + QStringLiteral("/RuntimeEnv/content-key.txt")).isFile());
    QVERIFY(!FileTree::readFile(repository + QStringLiteral("/Updates.xml")).contains("content-key"));
    const QMap<QString, QByteArray> firstRuntime = componentFiles(repository, QStringLiteral("RuntimeEnv"));
    QVERIFY(publishToShare(staging, share));

    if (cacheBetween == QLatin1String("emptied"))
        QVERIFY(QDir(cache).removeRecursively());
    if (cacheBetween == QLatin1String("damaged")) {
        for (const QString &entry : QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString archive = cache + QLatin1Char('/') + entry + QStringLiteral("/archive.7z");
            if (!QFileInfo::exists(archive))
                continue;
            QByteArray bytes = FileTree::readFile(archive);
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x55);
            QVERIFY(QFile::remove(archive));
            FileTree::writeFileAt(archive, bytes);
        }
    }
    sample.writeFile(QStringLiteral("build/Starlingcraft/release/Starlingcraft.exe"), "the executable, rebuilt");

    HeadlessRun second;
    prepare(second, sample, cache, share);
    QVERIFY2(second.package(inputs).uploadReady(), qPrintable(second.logLines().join(QLatin1Char('\n'))));

    const QStringList lines = second.logLines();
    QVERIFY2(lines.contains(QStringLiteral("RuntimeEnv 1.0 与发布共享上的内容相同，沿用共享上的安装包")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.filter(QStringLiteral("archivegen RuntimeEnv-")).isEmpty());
    QCOMPARE(lines.filter(QStringLiteral("archivegen payload-")).filter(QStringLiteral(" 开始压缩：")).size(), productParts);
    QCOMPARE(lines.filter(QStringLiteral("的存档已损坏，已删除，重新压缩")).isEmpty(), !damaged);
    // The proof unpacks only what it has not unpacked before, byte for byte.
    const QStringList recalled = lines.filter(QStringLiteral("个压缩包与以前解压校验过的字节相同"));
    QCOMPARE(recalled, provenBefore == 0 ? QStringList()
                                         : QStringList{QStringLiteral("其中%1个压缩包与以前解压校验过的字节相同（SHA-256一致），"
                                                                      "按当时读出的文件比较，没有再次解压")
                                                           .arg(provenBefore)});
    QCOMPARE(lines.filter(QStringLiteral("安装包校验通过：在线仓库的4个压缩包与安装内容的")).size(), 1);
    // The runtime's files are the first release's, which the share holds:
    // the upload has nothing of it to write.
    QCOMPARE(componentFiles(repository, QStringLiteral("RuntimeEnv")), firstRuntime);
    QCOMPARE(componentFiles(share, QStringLiteral("RuntimeEnv")), firstRuntime);

    const QString plainStaging = plainStagingOf(sample, QStringLiteral("plain-staging"));
    QVERIFY(!plainStaging.isEmpty());
    const QString installed = installsThePayload(staging + QStringLiteral("/output/offline_installer_") + versionString,
                                                 plainStaging, folder.filePath(QStringLiteral("install")));
    QVERIFY2(installed.isEmpty(), qPrintable(installed));
}

void InstallerFrameworkTest::proofOfAnEarlierRunIsComparedNotTrusted_data()
{
    QTest::addColumn<QString>("change");  // what becomes of the kept proofs between the runs
    QTest::addColumn<QString>("line");    // the proof's line on the second run: a failure, or the count unpacked again

    QTest::newRow("a kept proof that disagrees with the payload")
        << QStringLiteral("disagrees")
        << QStringLiteral("安装包中的文件与安装内容不同：packages/RuntimeEnv/data/RuntimeEnv/");
    QTest::newRow("kept proofs cut short: the archives are unpacked again")
        << QStringLiteral("cut short") << QStringLiteral("安装包校验通过：在线仓库的4个压缩包");
}

void InstallerFrameworkTest::proofOfAnEarlierRunIsComparedNotTrusted()
{
    QFETCH(QString, change);
    QFETCH(QString, line);

    FrameworkSample fixture(m_archive);
    QVERIFY(fixture.ready());
    HeadlessRun first;
    prepare(first, fixture.sample, fixture.cache, fixture.share);
    QVERIFY2(first.package(fixture.inputs).uploadReady(), qPrintable(first.logLines().join(QLatin1Char('\n'))));
    const QString proofs = fixture.cache + QStringLiteral("/proofs");
    const QStringList kept = QDir(proofs).entryList(QDir::Files);
    QCOMPARE(kept.size(), 4);
    for (const QString &name : kept) {
        const QString path = proofs + QLatin1Char('/') + name;
        QByteArray text = FileTree::readFile(path);
        if (change == QLatin1String("disagrees"))
            text.replace(0, 1, text.startsWith('0') ? "1" : "0");  // the first file's SHA-256
        else
            text.chop(1);  // its last line without its end
        QVERIFY(QFile::remove(path));
        FileTree::writeFileAt(path, text);
    }

    HeadlessRun second;
    prepare(second, fixture.sample, fixture.cache, fixture.share);
    const PackagingResult result = second.package(fixture.inputs);

    const QStringList lines = second.logLines();
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&line](const QString &each) { return each.startsWith(line); }),
             qPrintable(all));
    QCOMPARE(result.uploadReady(), change != QLatin1String("disagrees"));
    // Said only of a proof that passed.
    QVERIFY2(lines.filter(QStringLiteral("与以前解压校验过的字节相同")).isEmpty(), qPrintable(all));
    // A proof that could not be read is made anew by the run that unpacked again.
    if (change != QLatin1String("disagrees")) {
        for (const QString &name : QDir(proofs).entryList(QDir::Files))
            QVERIFY(FileTree::readFile(proofs + QLatin1Char('/') + name).endsWith('\n'));
    }
}

void InstallerFrameworkTest::runtimeChangedUnderTheSameVersionIsSaid_data()
{
    QTest::addColumn<QString>("share");  // "published", "unreachable" or "none"
    QTest::addColumn<QString>("line");

    const QString changed = QStringLiteral(
        "RuntimeEnv 1.0 的内容与%1不同，但版本号未变：已安装的客户不会收到这些更改，请提高其package.xml中的版本号");
    QTest::newRow("against the share") << QStringLiteral("published") << changed.arg(QStringLiteral("发布共享上的"));
    QTest::newRow("against the last release made here")
        << QStringLiteral("none") << changed.arg(QStringLiteral("本机上次打包的"));
    QTest::newRow("share unreachable: against the last release made here")
        << QStringLiteral("unreachable") << changed.arg(QStringLiteral("本机上次打包的"));
}

void InstallerFrameworkTest::runtimeChangedUnderTheSameVersionIsSaid()
{
    QFETCH(QString, share);
    QFETCH(QString, line);

    FrameworkSample fixture(m_archive);
    QVERIFY(fixture.ready());
    const QTemporaryDir &folder = fixture.folder;
    SampleRelease &sample = fixture.sample;
    const PackagingInputs inputs = fixture.inputs;
    const QString &cache = fixture.cache;
    const QString shareFolder = share == QLatin1String("none") ? QString()
                                : share == QLatin1String("published")
                                    ? fixture.share
                                    : folder.filePath(QStringLiteral("no-such-server/download/repository"));

    HeadlessRun first;
    prepare(first, sample, cache, share == QLatin1String("published") ? shareFolder : QString());
    QVERIFY2(first.package(inputs).uploadReady(), qPrintable(first.logLines().join(QLatin1Char('\n'))));
    if (share == QLatin1String("published")) {
        QVERIFY(publishToShare(sample.stagingFolder(), shareFolder));
        // The desk's own memory would say the same; the share's is what customers have.
        QVERIFY(QDir(cache + QStringLiteral("/released")).removeRecursively());
    }
    sample.writeFile(QStringLiteral("source/3rdparty/win/bin/RuntimeEnv/opencv_world452.dll"), "a changed library");

    HeadlessRun second;
    prepare(second, sample, cache, shareFolder);
    QVERIFY2(second.package(inputs).uploadReady(), qPrintable(second.logLines().join(QLatin1Char('\n'))));

    const QStringList lines = second.logLines();
    QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.filter(QStringLiteral("版本号未变")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("无法读取发布共享上的仓库")),
             share == QLatin1String("unreachable")
                 ? QStringList{QStringLiteral("无法读取发布共享上的仓库：%1，本次不沿用其中的安装包")
                                   .arg(QDir::toNativeSeparators(shareFolder))}
                 : QStringList());
    QVERIFY(lines.filter(QStringLiteral("RuntimeEnv 1.0 与发布共享上的内容相同")).isEmpty());
    // Only the changed library's part of the runtime is compressed again.
    QCOMPARE(lines.filter(QStringLiteral("archivegen RuntimeEnv-")).filter(QStringLiteral(" 开始压缩：")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("archivegen RuntimeEnv-")).filter(QStringLiteral("取自压缩缓存")).size(),
             lines.filter(QStringLiteral("archivegen RuntimeEnv-")).size() - 2);
}

void InstallerFrameworkTest::twoRunsAtOnceShareOneCache()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QDir().mkpath(folder.filePath(QStringLiteral("framework")));
    const QString bin = unpackFramework(m_archive, folder.filePath(QStringLiteral("framework")));
    QVERIFY(!bin.isEmpty());
    const QString cache = folder.filePath(QStringLiteral("cache"));
    // Two desks' worth of the same release, on one desk, at the same moment:
    // both compress the same parts and store them under the same keys.
    SampleRelease sampleA(folder.filePath(QStringLiteral("a")));
    SampleRelease sampleB(folder.filePath(QStringLiteral("b")));
    HeadlessRun runA;
    HeadlessRun runB;
    prepare(runA, sampleA, cache, QString());
    prepare(runB, sampleB, cache, QString());
    PackagingInputs inputsA = HeadlessRun::inputsFor(sampleA);
    PackagingInputs inputsB = HeadlessRun::inputsFor(sampleB);
    inputsA.qtifwBinFolder = bin;
    inputsB.qtifwBinFolder = bin;

    std::optional<PackagingResult> resultB;
    PackagingJob jobB(inputsB, runB.world());
    QObject::connect(&jobB, &Job::line, [&runB](const QString &text) { runB.log.appendLine(text); });
    QObject::connect(&jobB, &PackagingJob::finished, [&resultB](const PackagingResult &ended) { resultB = ended; });
    jobB.start();
    const PackagingResult resultA = runA.package(inputsA);
    QTRY_VERIFY_WITH_TIMEOUT(resultB.has_value(), frameworkLimitMs);

    QVERIFY2(resultA.uploadReady(), qPrintable(runA.logLines().join(QLatin1Char('\n'))));
    QVERIFY2(resultB->uploadReady(), qPrintable(runB.logLines().join(QLatin1Char('\n'))));
    // Nothing half written is left, and every entry is whole.
    QStringList entries = QDir(cache).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeOne(QStringLiteral("released"));
    entries.removeOne(QStringLiteral("proofs"));
    QVERIFY(!entries.isEmpty());
    // Each proof of the two runs is whole, under its archive's name.
    const QStringList proofs = QDir(cache + QStringLiteral("/proofs")).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(!proofs.isEmpty());
    for (const QString &proof : proofs) {
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.txt$")).match(proof).hasMatch(), qPrintable(proof));
        QVERIFY(FileTree::readFile(cache + QStringLiteral("/proofs/") + proof).endsWith('\n'));
    }
    const ArchiveCache reader(cache, qint64(1) << 30);
    for (const QString &entry : entries) {
        QVERIFY2(!entry.startsWith(QLatin1Char('.')), qPrintable(entry));
        const QString target = folder.filePath(QStringLiteral("taken-") + entry);
        QCOMPARE(reader.take(entry.toLatin1(), target), ArchiveCache::Take::Taken);
    }

    // A third run of the same release compresses nothing, and its installer
    // still installs every file.
    HeadlessRun third;
    prepare(third, sampleA, cache, QString());
    QVERIFY2(third.package(inputsA).uploadReady(), qPrintable(third.logLines().join(QLatin1Char('\n'))));
    QVERIFY(third.logLines().filter(QStringLiteral(" 开始压缩：")).isEmpty());
    QVERIFY(!third.logLines().filter(QStringLiteral("取自压缩缓存")).isEmpty());
    const QString plainStaging = plainStagingOf(sampleA, QStringLiteral("plain-staging"));
    QVERIFY(!plainStaging.isEmpty());
    const QString installed = installsThePayload(sampleA.stagingFolder() + QStringLiteral("/output/offline_installer_")
                                                     + versionString,
                                                 plainStaging, folder.filePath(QStringLiteral("install")));
    QVERIFY2(installed.isEmpty(), qPrintable(installed));
}

// repogen names the combined metadata archive after the minute, so the
// second of two releases made in one minute would have overwritten the
// archive the share's live Updates.xml still names. Each release keeps one
// of its own, and a customer's maintenance tool updates from a share that
// received the second release over the first.
void InstallerFrameworkTest::releasesOfOneMinuteKeepMetadataNamesOfTheirOwn()
{
    FrameworkSample fixture(m_archive);
    QVERIFY(fixture.ready());
    const QTemporaryDir &folder = fixture.folder;
    SampleRelease &sample = fixture.sample;
    const QString frameworkBin = fixture.inputs.qtifwBinFolder;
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

    FrameworkSample fixture(m_archive);
    QVERIFY(fixture.ready());
    SampleRelease &sample = fixture.sample;
    const QString frameworkBin = fixture.inputs.qtifwBinFolder;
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
