// The payload compressed into several archives at once before the installer
// tools run: how its files are shared out, what is left to the framework,
// the stand-in archivegen runs, and the way back to the tools' own
// compression when anything of it fails or the operator stops.

#include "packaging/InstallerCompression.h"
#include "packaging/InstallerGeneration.h"
#include "packaging/PackagingJob.h"
#include "packaging/PayloadParts.h"
#include "support/CollectingLog.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/SampleRelease.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Generous enough for a stand-in on a busy machine.
constexpr int roomyLimitMs = 20000;

ToolLimits roomyLimits()
{
    ToolLimits limits{roomyLimitMs, roomyLimitMs, roomyLimitMs, roomyLimitMs, roomyLimitMs};
    limits.archiveMs = roomyLimitMs;
    return limits;
}

const QString finishedLine = QStringLiteral("打包完成,可上传至服务器");

// What a tree holds, exactly: every entry, and for a file its bytes, its
// time of last change and its permissions.
QStringList snapshot(const QString &root)
{
    QStringList state;
    for (const QString &entry : FileTree::entries(root)) {
        if (entry.endsWith(QLatin1Char('/'))) {
            state.append(entry);
            continue;
        }
        const QFileInfo info(root + QLatin1Char('/') + entry);
        state.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(entry, QString::fromLatin1(FileTree::readFile(info.filePath()).toHex()))
                         .arg(info.lastModified().toMSecsSinceEpoch())
                         .arg(static_cast<int>(info.permissions())));
    }
    return state;
}

// The stand-in's archive: "<path>\t<size>" per file, "<path>/" per empty folder.
QStringList archiveListing(const QString &archive)
{
    const QString text = QString::fromUtf8(FileTree::readFile(archive));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The start line of a part, from what its archive holds.
QString partStart(const QStringList &listing, int number)
{
    int files = 0;
    qint64 bytes = 0;
    for (const QString &line : listing) {
        if (line.endsWith(QLatin1Char('/')))
            continue;
        ++files;
        bytes += line.section(QLatin1Char('\t'), 1).toLongLong();
    }
    return QStringLiteral("archivegen payload-%1.7z 开始压缩：%2个文件，%3 MB")
        .arg(number)
        .arg(files)
        .arg(QString::number(static_cast<double>(bytes) / 1e6, 'f', 1));
}

QStringList pathsIn(const QStringList &listing)
{
    QStringList paths;
    for (const QString &line : listing)
        paths.append(line.section(QLatin1Char('\t'), 0, 0));
    return paths;
}

// The entries at the top of what a listing holds, in name order without case.
QStringList topsOf(const QStringList &listing)
{
    QStringList tops;
    for (const QString &path : pathsIn(listing)) {
        const QString top = path.section(QLatin1Char('/'), 0, 0);
        if (!tops.contains(top))
            tops.append(top);
    }
    tops.sort(Qt::CaseInsensitive);
    return tops;
}

// The sample's payload with more than a handful of files: a few large, many
// small, a hidden one below the top, an empty folder, and at the top what
// the framework takes as it is (a hidden file, a ready archive).
void growPayload(const QString &payload)
{
    FileTree::writeFile(payload, QStringLiteral("SimulatorCameraData/recording0.dat"), QByteArray(300000, 'r'));
    FileTree::writeFile(payload, QStringLiteral("SimulatorCameraData/recording1.dat"), QByteArray(200000, 's'));
    FileTree::writeFile(payload, QStringLiteral("library.dll"), QByteArray(150000, 'l'));
    for (int i = 0; i < 40; ++i)
        FileTree::writeFile(payload, QStringLiteral("resources/group%1/file%2.txt").arg(i % 4).arg(i),
                            QByteArray(1000 + 37 * i, 'a' + static_cast<char>(i % 26)));
    FileTree::writeFile(payload, QStringLiteral("resources/.settings"), "hidden below the top");
    QDir().mkpath(payload + QStringLiteral("/logs/empty"));
    FileTree::writeFile(payload, QStringLiteral(".keep"), "hidden at the top");
    FileTree::writeFile(payload, QStringLiteral("ready.7z"), "an archive the framework copies as it is");
}

// The steps of a run up to the installer tools, so that the test can grow
// the payload before them.
QVector<JobStep> stepsBeforeTheInstallers(PackagingContext &context)
{
    QVector<JobStep> steps = packagingSteps(context);
    return steps.mid(0, steps.size() - installerToolSteps(context).size());
}

// A sample staged up to the installer tools, with its payload grown.
struct StagedSample
{
    StagedSample()
        : sample(folder.path())
    {
        run.pluginShareFolder = sample.pluginShareFolder();
        run.limits = roomyLimits();
    }

    // Runs the whole run's steps before the installer tools, grows the
    // payload, and returns the context for the installer steps.
    PackagingContext &stage()
    {
        context = std::make_unique<PackagingContext>(run.contextFor(HeadlessRun::inputsFor(sample)));
        run.runSteps(stepsBeforeTheInstallers(*context));
        growPayload(payload());
        return *context;
    }

    void runInstallerSteps() { run.runSteps(installerToolSteps(*context)); }

    QString payload() const { return sample.stagingFolder() + QStringLiteral("/packages/Starlingcraft/data"); }
    QString partsFolder() const { return sample.stagingFolder() + QStringLiteral("/payload-parts"); }
    QVector<StandInCall> archivegenCalls() { return sample.tools().calls(QStringLiteral("archivegen")); }

    QTemporaryDir folder;
    SampleRelease sample;
    HeadlessRun run;
    std::unique_ptr<PackagingContext> context;
};

QStringList linesStartingWith(const QStringList &lines, const QString &start)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.startsWith(start))
            found.append(line);
    }
    return found;
}

#ifndef Q_OS_WIN
// The processes running the program at that path, zombies left out.
QList<qint64> processesOf(const QString &program)
{
    QList<qint64> found;
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget() != target)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const int afterName = fields.lastIndexOf(')');
        if (afterName >= 0 && fields.mid(afterName + 2, 1) != "Z")
            found.append(id);
    }
    return found;
}
#endif

} // namespace

class PayloadArchivesTest : public QObject
{
    Q_OBJECT

private slots:
    void partsBalanceLargestFirstIntoTheLightest_data();
    void partsBalanceLargestFirstIntoTheLightest();
    void frameworksOwnTopEntriesStayInThePayload();
    void payloadMovedBackIsExactlyAsBefore();
    void partCountComesFromTheSettingOrTheCores_data();
    void partCountComesFromTheSettingOrTheCores();
    void archivesTakeThePayloadsPlaceBeforeRepogen();
    void archivegenCompressesAtTheRunsLevel_data();
    void archivegenCompressesAtTheRunsLevel();
    void onePartOrNoInstallerLeavesThePayloadToTheTools_data();
    void onePartOrNoInstallerLeavesThePayloadToTheTools();
    void failedArchivegenGivesThePayloadBackToTheTools_data();
    void failedArchivegenGivesThePayloadBackToTheTools();
    void payloadTooWideForOneCommandLineIsLeftToTheTools();
    void stopEndsEveryArchivegenAtOnce();
};

void PayloadArchivesTest::partsBalanceLargestFirstIntoTheLightest_data()
{
    QTest::addColumn<QVector<qint64>>("sizes");  // of files f0, f1, ...
    QTest::addColumn<int>("partCount");
    QTest::addColumn<QStringList>("parts");      // each part's files, in the order placed

    QTest::newRow("one part takes everything, largest first")
        << QVector<qint64>{10, 30, 20} << 1 << QStringList{QStringLiteral("f1 f2 f0")};
    QTest::newRow("two parts: 30 | 20 10")
        << QVector<qint64>{10, 30, 20} << 2 << QStringList{QStringLiteral("f1"), QStringLiteral("f2 f0")};
    QTest::newRow("one large file outweighs the rest")
        << QVector<qint64>{100, 10, 10, 10, 10} << 2
        << QStringList{QStringLiteral("f0"), QStringLiteral("f1 f2 f3 f4")};
    QTest::newRow("three parts: 8 | 7 | 6, then 5 into 6, 4 into 7")
        << QVector<qint64>{4, 5, 6, 7, 8} << 3
        << QStringList{QStringLiteral("f4"), QStringLiteral("f3 f0"), QStringLiteral("f2 f1")};
    QTest::newRow("equal sizes go in path order, ties to the first part")
        << QVector<qint64>{5, 5, 5, 5} << 2 << QStringList{QStringLiteral("f0 f2"), QStringLiteral("f1 f3")};
    QTest::newRow("fewer files than parts give fewer parts")
        << QVector<qint64>{3, 9} << 4 << QStringList{QStringLiteral("f1"), QStringLiteral("f0")};
    QTest::newRow("empty files still travel") << QVector<qint64>{0, 0, 7} << 2
                                              << QStringList{QStringLiteral("f2"), QStringLiteral("f0 f1")};
    QTest::newRow("nothing to share") << QVector<qint64>{} << 2 << QStringList{};
}

void PayloadArchivesTest::partsBalanceLargestFirstIntoTheLightest()
{
    QFETCH(QVector<qint64>, sizes);
    QFETCH(int, partCount);
    QFETCH(QStringList, parts);

    QVector<WeighedFile> files;
    qint64 total = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        files.append({QStringLiteral("f%1").arg(i), sizes.at(i)});
        total += sizes.at(i);
    }

    const QVector<PayloadPart> balanced = balancedParts(files, partCount);

    QStringList placed;
    qint64 weighed = 0;
    for (const PayloadPart &part : balanced) {
        placed.append(part.files.join(QLatin1Char(' ')));
        weighed += part.bytes;
    }
    QCOMPARE(placed, parts);
    QCOMPARE(weighed, total);
}

void PayloadArchivesTest::frameworksOwnTopEntriesStayInThePayload()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString payload = folder.filePath(QStringLiteral("data"));
    FileTree::writeFile(payload, QStringLiteral("Starlingcraft.exe"), QByteArray(12, 'x'));
    FileTree::writeFile(payload, QStringLiteral(".keep"));
    FileTree::writeFile(payload, QStringLiteral("ready.7z"));
    FileTree::writeFile(payload, QStringLiteral("Bundle.ZIP"));
    FileTree::writeFile(payload, QStringLiteral("sources.tar.gz"));
    FileTree::writeFile(payload, QStringLiteral("notes.7z.txt"));
    FileTree::writeFile(payload, QStringLiteral(".hidden/inside.txt"));
    FileTree::writeFile(payload, QStringLiteral("Plugins/.config"), QByteArray(3, 'c'));
    FileTree::writeFile(payload, QStringLiteral("Plugins/old.zip"), QByteArray(5, 'z'));
    QDir().mkpath(payload + QStringLiteral("/Plugins/empty/too"));

    const PayloadContents contents = payloadContents(payload);

    QStringList files;
    for (const WeighedFile &file : contents.files)
        files.append(QStringLiteral("%1 %2").arg(file.path).arg(file.bytes));
    files.sort();
    QCOMPARE(files, (QStringList{QStringLiteral("Plugins/.config 3"), QStringLiteral("Plugins/old.zip 5"),
                                 QStringLiteral("Starlingcraft.exe 12"), QStringLiteral("notes.7z.txt 1")}));
    QCOMPARE(contents.folders, (QStringList{QStringLiteral("Plugins"), QStringLiteral("Plugins/empty"),
                                            QStringLiteral("Plugins/empty/too")}));
    QCOMPARE(contents.emptyFolders, QStringList{QStringLiteral("Plugins/empty/too")});
}

void PayloadArchivesTest::payloadMovedBackIsExactlyAsBefore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const StagingLayout layout(folder.path());
    growPayload(layout.payload);
    QFile::setPermissions(layout.payload + QStringLiteral("/library.dll"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                              | QFileDevice::ExeUser);
    const QStringList before = snapshot(layout.payload);
    const PayloadContents contents = payloadContents(layout.payload);
    PayloadSplit split(layout, contents, balancedParts(contents.files, 3));
    QCOMPARE(split.partCount(), 3);

    QCOMPARE(split.moveIntoParts({}), QString());
    // Only what the framework takes as it is stays; each part holds its
    // files at their paths.
    QCOMPARE(FileTree::entries(layout.payload), (QStringList{QStringLiteral(".keep"), QStringLiteral("ready.7z")}));
    QStringList moved;
    for (int i = 0; i < split.partCount(); ++i) {
        QCOMPARE(split.partFolder(i), layout.payloadParts + QStringLiteral("/%1").arg(i + 1));
        QCOMPARE(split.archive(i), layout.payload + QStringLiteral("/payload-%1.7z").arg(i + 1));
        for (const QString &file : FileTree::filesBelow(split.partFolder(i)))
            moved.append(file);
    }
    moved.sort();
    QStringList expected;
    for (const WeighedFile &file : contents.files)
        expected.append(file.path);
    expected.sort();
    QCOMPARE(moved, expected);
    QVERIFY(QFileInfo(split.partFolder(0) + QStringLiteral("/logs/empty")).isDir());
    QVERIFY(split.topEntries(0).contains(QStringLiteral("logs")));
    FileTree::writeFile(layout.payload, QStringLiteral("payload-1.7z"), "half an archive");

    QCOMPARE(split.moveBack(), QStringList());

    QCOMPARE(snapshot(layout.payload), before);
    QVERIFY(!QFileInfo::exists(layout.payloadParts));
}

void PayloadArchivesTest::partCountComesFromTheSettingOrTheCores_data()
{
    QTest::addColumn<QVariant>("value");  // as written; none: not set
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("complaint");

    QTest::newRow("not set: the cores") << QVariant() << 8 << 8 << false;
    QTest::newRow("not set on one core") << QVariant() << 1 << 1 << false;
    QTest::newRow("not set on 96 cores: the most parts") << QVariant() << 96 << 64 << false;
    QTest::newRow("a count") << QVariant(QStringLiteral("2")) << 8 << 2 << false;
    QTest::newRow("blanks around it") << QVariant(QStringLiteral(" 4 ")) << 8 << 4 << false;
    QTest::newRow("one: the tools compress") << QVariant(QStringLiteral("1")) << 8 << 1 << false;
    QTest::newRow("the most") << QVariant(QStringLiteral("64")) << 2 << 64 << false;
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 8 << 8 << true;
    QTest::newRow("too many") << QVariant(QStringLiteral("65")) << 8 << 8 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("all")) << 2 << 2 << true;
    QTest::newRow("a fraction") << QVariant(QStringLiteral("1.5")) << 2 << 2 << true;
    QTest::newRow("negative") << QVariant(QStringLiteral("-2")) << 2 << 2 << true;
    QTest::newRow("no value: the cores") << QVariant(QStringLiteral(" ")) << 2 << 2 << false;
}

void PayloadArchivesTest::partCountComesFromTheSettingOrTheCores()
{
    QFETCH(QVariant, value);
    QFETCH(int, cores);
    QFETCH(int, count);
    QFETCH(bool, complaint);

    CollectingLog log;
    const InstallerThreads threads{QStringLiteral("installer/threads"),
                                   value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt, cores};

    QCOMPARE(archivePartCount(threads, log), count);
    const QStringList expected =
        complaint ? QStringList{QStringLiteral("settings.ini中的installer/threads值“%1”无效，应为1到64之间的整数；"
                                               "按本机的处理器核数%2同时压缩")
                                    .arg(value.toString().simplified())
                                    .arg(std::min(cores, 64))}
                  : QStringList();
    QCOMPARE(log.lines, expected);
}

void PayloadArchivesTest::archivesTakeThePayloadsPlaceBeforeRepogen()
{
    StagedSample staged;
    staged.run.threads.count = QStringLiteral("2");
    PackagingContext &context = staged.stage();
    const QStringList payloadBefore = FileTree::filesBelow(staged.payload());
    QStringList expectedListing;
    for (const WeighedFile &file : payloadContents(staged.payload()).files)
        expectedListing.append(QStringLiteral("%1\t%2").arg(file.path).arg(file.bytes));
    expectedListing.append(QStringLiteral("logs/empty/"));
    expectedListing.sort();
    const int linesBefore = staged.run.logLines().size();

    staged.runInstallerSteps();

    // Two archives, each the files of its part at their paths below the
    // payload, together the whole payload but what stays for the framework.
    const QString payload = staged.payload();
    QCOMPARE(FileTree::entries(payload), (QStringList{QStringLiteral(".keep"), QStringLiteral("payload-1.7z"),
                                                      QStringLiteral("payload-2.7z"), QStringLiteral("ready.7z")}));
    const QStringList first = archiveListing(payload + QStringLiteral("/payload-1.7z"));
    const QStringList second = archiveListing(payload + QStringLiteral("/payload-2.7z"));
    QStringList together = first + second;
    together.sort();
    QCOMPARE(together, expectedListing);
    // The largest file goes first into part 1, the next two into part 2.
    QVERIFY(pathsIn(first).contains(QStringLiteral("SimulatorCameraData/recording0.dat")));
    QVERIFY(pathsIn(second).contains(QStringLiteral("SimulatorCameraData/recording1.dat")));
    QVERIFY(pathsIn(second).contains(QStringLiteral("library.dll")));
    QVERIFY(!QFileInfo::exists(staged.partsFolder()));
    QVERIFY(payloadBefore.size() > 40);

    const QVector<StandInCall> calls = staged.archivegenCalls();
    QCOMPARE(calls.size(), 2);
    QList<QStringList> arguments;  // of each call, by archive
    for (const StandInCall &call : calls) {
        // Where the stage's other tools work, not in a part's folder.
        QCOMPARE(call.workingFolder, staged.sample.stagingFolder());
        arguments.append(call.arguments);
    }
    std::sort(arguments.begin(), arguments.end(),
              [](const QStringList &a, const QStringList &b) { return a.value(2) < b.value(2); });
    for (int i = 0; i < 2; ++i) {
        const QString part = staged.partsFolder() + QStringLiteral("/%1").arg(i + 1);
        QCOMPARE(arguments.at(i).mid(0, 3), (QStringList{QStringLiteral("-c"), QStringLiteral("5"),
                                                         payload + QStringLiteral("/payload-%1.7z").arg(i + 1)}));
        // The archive is made of the entries at the top of the part's folder.
        QStringList sources;
        for (const QString &top : topsOf(i == 0 ? first : second))
            sources.append(part + QLatin1Char('/') + top);
        QCOMPARE(arguments.at(i).mid(3), sources);
    }
    QVERIFY(topsOf(first).contains(QStringLiteral("SimulatorCameraData")));
    QVERIFY(topsOf(first).contains(QStringLiteral("logs")));
    QVERIFY(topsOf(second).contains(QStringLiteral("library.dll")));

    // Both start, each says so when done, and repogen follows.
    const QStringList lines = staged.run.logLines().mid(linesBefore);
    const QStringList archiveLines = linesStartingWith(lines, QStringLiteral("archivegen payload-"));
    QCOMPARE(archiveLines.size(), 4);
    QCOMPARE(archiveLines.mid(0, 2), (QStringList{partStart(first, 1), partStart(second, 2)}));
    QVERIFY(lines.contains(QStringLiteral("archivegen payload-1.7z success.")));
    QVERIFY(lines.contains(QStringLiteral("archivegen payload-2.7z success.")));
    QVERIFY(lines.contains(QStringLiteral("archivegen: standing in for the real tool")));
    QVERIFY(lines.indexOf(QStringLiteral("repogen repository success."))
            > lines.indexOf(QStringLiteral("archivegen payload-2.7z success.")));
    QVERIFY(context.failedSteps.isEmpty());
    QCOMPARE(staged.sample.tools().calls(QStringLiteral("repogen")).size(), 1);
}

void PayloadArchivesTest::archivegenCompressesAtTheRunsLevel_data()
{
    QTest::addColumn<QVariant>("level");  // installer/compression as written; none: not set
    QTest::addColumn<QString>("passed");

    QTest::newRow("not set: the tools' default") << QVariant() << QStringLiteral("5");
    QTest::newRow("set") << QVariant(QStringLiteral("1")) << QStringLiteral("1");
    QTest::newRow("the highest") << QVariant(QStringLiteral("9")) << QStringLiteral("9");
    QTest::newRow("unusable: the tools' default") << QVariant(QStringLiteral("4")) << QStringLiteral("5");
}

void PayloadArchivesTest::archivegenCompressesAtTheRunsLevel()
{
    QFETCH(QVariant, level);
    QFETCH(QString, passed);

    StagedSample staged;
    staged.run.threads.count = QStringLiteral("3");
    staged.run.compression = {QStringLiteral("installer/compression"),
                              level.isValid() ? std::optional<QString>(level.toString()) : std::nullopt};
    staged.stage();

    staged.runInstallerSteps();

    const QVector<StandInCall> calls = staged.archivegenCalls();
    QCOMPARE(calls.size(), 3);
    for (const StandInCall &call : calls)
        QCOMPARE(call.arguments.mid(0, 2), (QStringList{QStringLiteral("-c"), passed}));
}

void PayloadArchivesTest::onePartOrNoInstallerLeavesThePayloadToTheTools_data()
{
    QTest::addColumn<QString>("threads");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");

    QTest::newRow("one part") << QStringLiteral("1") << true << true;
    QTest::newRow("neither installer") << QStringLiteral("4") << false << false;
}

void PayloadArchivesTest::onePartOrNoInstallerLeavesThePayloadToTheTools()
{
    QFETCH(QString, threads);
    QFETCH(bool, online);
    QFETCH(bool, offline);

    StagedSample staged;
    staged.run.threads.count = threads;
    staged.run.online = online;
    staged.run.offline = offline;
    staged.stage();
    const QStringList before = snapshot(staged.payload());

    staged.runInstallerSteps();

    QCOMPARE(snapshot(staged.payload()), before);
    QVERIFY(staged.archivegenCalls().isEmpty());
    QVERIFY(staged.run.logLines().filter(QStringLiteral("archivegen")).isEmpty());
    QVERIFY(!QFileInfo::exists(staged.partsFolder()));
}

void PayloadArchivesTest::failedArchivegenGivesThePayloadBackToTheTools_data()
{
    QTest::addColumn<QString>("mode");    // of the stand-in archivegen, or "missing"
    QTest::addColumn<QString>("line");    // the one line about it; the part is whichever failed first
    QTest::addColumn<int>("limitMs");     // 0: the roomy limit
    QTest::addColumn<int>("calls");       // archivegen starts at most; one ending early may stop the other first

    const QString fallback = QStringLiteral("，改由安装工具自己压缩安装内容");
    QTest::newRow("archivegen fails")
        << QStringLiteral("exit 2") << QStringLiteral("archivegen payload-%n.7z 未成功（exit code 2）") + fallback << 0
        << 2;
    QTest::newRow("archivegen crashes")
        << QStringLiteral("crash") << QStringLiteral("archivegen payload-%n.7z 未成功（crashed）") + fallback << 0 << 2;
    QTest::newRow("archivegen past its limit")
        << QStringLiteral("hang") << QStringLiteral("archivegen payload-%n.7z 未成功（timed out after 700 ms）") + fallback
        << 700 << 2;
    QTest::newRow("archivegen missing") << QStringLiteral("missing") << QStringLiteral("没有找到archivegen：%1") + fallback
                                        << 0 << 0;
}

void PayloadArchivesTest::failedArchivegenGivesThePayloadBackToTheTools()
{
    QFETCH(QString, mode);
    QFETCH(QString, line);
    QFETCH(int, limitMs);
    QFETCH(int, calls);

    StagedSample staged;
    staged.run.threads.count = QStringLiteral("2");
    if (limitMs > 0)
        staged.run.limits.archiveMs = limitMs;
    StandInTools &tools = staged.sample.tools();
    const QString archivegen = tools.toolPath(QStringLiteral("archivegen"));
    if (mode == QLatin1String("missing"))
        tools.remove(QStringLiteral("archivegen"));
    else
        tools.setMode(QStringLiteral("archivegen"), mode);
    PackagingContext &context = staged.stage();
    const QStringList before = snapshot(staged.payload());
    const int linesBefore = staged.run.logLines().size();

    staged.runInstallerSteps();

    // Exactly the payload as it was, for repogen to compress as before;
    // the run goes on as if nothing had been tried.
    QCOMPARE(snapshot(staged.payload()), before);
    QVERIFY(!QFileInfo::exists(staged.partsFolder()));
    const int started = staged.archivegenCalls().size();
    QVERIFY2(started <= calls && (calls == 0 || started >= 1), qPrintable(QString::number(started)));
    const QStringList lines = staged.run.logLines().mid(linesBefore);
    line.replace(QStringLiteral("%1"),
                 QDir::toNativeSeparators(QFileInfo(archivegen).absolutePath() + QStringLiteral("/archivegen")));
    const QStringList said = lines.filter(QStringLiteral("改由安装工具自己压缩"));
    QCOMPARE(said.size(), 1);
    if (said.first() != QString(line).replace(QStringLiteral("%n"), QStringLiteral("2")))
        QCOMPARE(said.first(), QString(line).replace(QStringLiteral("%n"), QStringLiteral("1")));
    QVERIFY(lines.filter(QStringLiteral(" success.")).filter(QStringLiteral("archivegen")).isEmpty());
    QVERIFY(lines.contains(QStringLiteral("repogen repository success.")));
    QVERIFY(lines.contains(QStringLiteral("binarycreator offline_install success.")));
    QVERIFY2(context.failedSteps.isEmpty(), qPrintable(context.failedSteps.join(QLatin1Char(','))));
}

void PayloadArchivesTest::payloadTooWideForOneCommandLineIsLeftToTheTools()
{
    StagedSample staged;
    staged.run.threads.count = QStringLiteral("2");
    PackagingContext &context = staged.stage();
    for (int i = 0; i < 2500; ++i)
        FileTree::writeFile(staged.payload(), QStringLiteral("a-file-at-the-top-of-data-%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    const QStringList before = snapshot(staged.payload());
    const int linesBefore = staged.run.logLines().size();

    staged.runInstallerSteps();

    QCOMPARE(snapshot(staged.payload()), before);
    QVERIFY(staged.archivegenCalls().isEmpty());
    const QStringList said = staged.run.logLines().mid(linesBefore).filter(QStringLiteral("改由安装工具自己压缩"));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith(QStringLiteral("安装内容未能分成2个部分（")), qPrintable(said.first()));
    QVERIFY2(said.first().contains(QStringLiteral("too many for one command line")), qPrintable(said.first()));
    QVERIFY(context.failedSteps.isEmpty());
    QCOMPARE(staged.sample.tools().calls(QStringLiteral("repogen")).size(), 1);
}

void PayloadArchivesTest::stopEndsEveryArchivegenAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    run.limits.archiveMs = 600000;
    run.threads.count = QStringLiteral("2");
    sample.tools().setMode(QStringLiteral("archivegen"), QStringLiteral("hang"));
    // Stopped once both are at work: each has said where it works.
    QElapsedTimer sinceStop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (run.logLines().filter(QStringLiteral("archivegen: working in")).size() == 2 && !sinceStop.isValid()) {
            sinceStop.start();
            run.cancellation.request();
        }
    });
    poll.start(10);

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    QVERIFY2(sinceStop.isValid(), qPrintable(run.logLines().join(QLatin1Char('\n'))));
    QVERIFY2(sinceStop.elapsed() < 15000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(result.ending, RunEnding::Cancelled);
    const QStringList lines = run.logLines();
    QCOMPARE(lines.last(), QStringLiteral("打包已取消"));
    QVERIFY(lines.filter(QStringLiteral("改由安装工具自己压缩")).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("process exit crash")).isEmpty());
    QCOMPARE(sample.tools().calls(QStringLiteral("archivegen")).size(), 2);
    QVERIFY(sample.tools().calls(QStringLiteral("repogen")).isEmpty());
#ifndef Q_OS_WIN
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(sample.tools().toolPath(QStringLiteral("archivegen"))).isEmpty(), 10000);
#endif
}

QTEST_GUILESS_MAIN(PayloadArchivesTest)
#include "tst_payloadarchives.moc"
