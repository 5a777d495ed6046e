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

// The assignment by name fixes archiveMs whatever its place among the braced values, so a test
// that shortens it afterwards changes that one limit and leaves the rest roomy.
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
    // Folders are recorded by name alone. Moving files out and back changes a folder's own time,
    // so comparing it would fail a payload that is otherwise restored exactly.
    QStringList state;
    for (const QString &entry : FileTree::entries(root)) {
        if (entry.endsWith(QLatin1Char('/'))) {
            state.append(entry);
            continue;
        }
        const QFileInfo info(root + QLatin1Char('/') + entry);
        // The bytes go in as hex, so binary contents stay readable in a failed comparison. The
        // two-argument arg() fills %1 and %2 in one pass, but the later calls scan the whole text
        // again, so entry names must not contain a percent sign followed by a digit.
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
    // Dropping empty pieces means the newline after the last entry adds no blank line to the
    // listing.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The start line of a part, from what its archive holds.
QString partStart(const QStringList &listing, int number)
{
    // Empty folders, the lines with a slash at the end, count neither as files nor as bytes, so a
    // part with three files and one empty folder is announced with 3.
    int files = 0;
    qint64 bytes = 0;
    for (const QString &line : listing) {
        if (line.endsWith(QLatin1Char('/')))
            continue;
        ++files;
        bytes += line.section(QLatin1Char('\t'), 1).toLongLong();
    }
    // A megabyte here is 1,000,000 bytes with one decimal: files of 300000 and 200000 bytes add up
    // to 500000 and are written as 0.5.
    return QStringLiteral("archivegen payload-%1.7z 开始压缩：%2个文件，%3 MB")
        .arg(number)
        .arg(files)
        .arg(QString::number(static_cast<double>(bytes) / 1e6, 'f', 1));
}

QStringList pathsIn(const QStringList &listing)
{
    // A line without a tab is taken whole, so an empty folder keeps its trailing slash:
    // "logs/empty/" stays as it is, while "library.dll\t150000" becomes "library.dll".
    QStringList paths;
    for (const QString &line : listing)
        paths.append(line.section(QLatin1Char('\t'), 0, 0));
    return paths;
}

// The entries at the top of what a listing holds, in name order without case.
QStringList topsOf(const QStringList &listing)
{
    // Cuts each path at its first slash, so "logs/empty/" gives "logs" and a file at the top gives
    // its own name. Duplicates are found by exact case, though the sorting ignores case.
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
    // These three files, 650000 bytes together, far outweigh the forty small ones below, which run
    // from 1000 to 2443 bytes and total 68860. Sharing out by weight therefore differs from
    // sharing out by count.
    FileTree::writeFile(payload, QStringLiteral("SimulatorCameraData/recording0.dat"), QByteArray(300000, 'r'));
    FileTree::writeFile(payload, QStringLiteral("SimulatorCameraData/recording1.dat"), QByteArray(200000, 's'));
    FileTree::writeFile(payload, QStringLiteral("library.dll"), QByteArray(150000, 'l'));
    for (int i = 0; i < 40; ++i)
        FileTree::writeFile(payload, QStringLiteral("resources/group%1/file%2.txt").arg(i % 4).arg(i),
                            QByteArray(1000 + 37 * i, 'a' + static_cast<char>(i % 26)));
    FileTree::writeFile(payload, QStringLiteral("resources/.settings"), "hidden below the top");
    // No file leads to this folder, so it is lost on the way into an archive and back unless it is
    // carried as an entry of its own.
    QDir().mkpath(payload + QStringLiteral("/logs/empty"));
    FileTree::writeFile(payload, QStringLiteral(".keep"), "hidden at the top");
    FileTree::writeFile(payload, QStringLiteral("ready.7z"), "an archive the framework copies as it is");
}

// The steps of a run up to the installer tools, so that the test can grow
// the payload before them.
QVector<JobStep> stepsBeforeTheInstallers(PackagingContext &context)
{
    // Relies on the installer tools' steps being the last ones of the whole list: as many as
    // installerToolSteps() returns are cut off the end. With 10 steps of which 3 are installer
    // steps, the first 7 remain. A step added after them would shift the cut.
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
        // The context is built from run here, so the tests set threads, compression, limits and
        // the cache folder on run before calling this.
        context = std::make_unique<PackagingContext>(run.contextFor(HeadlessRun::inputsFor(sample)));
        run.runSteps(stepsBeforeTheInstallers(*context));
        // Grown after the staging steps have filled the data folder and before any installer step
        // looks at it, so the additions reach the archives without being part of the release
        // itself.
        growPayload(payload());
        return *context;
    }

    // Needs stage() to have been called: context is null until then, and it is dereferenced here.
    void runInstallerSteps() { run.runSteps(installerToolSteps(*context)); }

    QString payload() const { return sample.stagingFolder() + QStringLiteral("/packages/Starlingcraft/data"); }
    QString partsFolder() const { return sample.stagingFolder() + QStringLiteral("/payload-parts"); }
    QVector<StandInCall> archivegenCalls() { return sample.tools().calls(QStringLiteral("archivegen")); }
    // Only those of the product's parts, not the runtime's.
    QVector<StandInCall> payloadArchivegenCalls()
    {
        // Argument 2 is the archive to write, after "-c" and the level, and it lies in the data
        // folder of its package. The slash keeps a folder whose name merely begins like the
        // payload's from matching, and value() gives an empty string for a call with fewer
        // arguments.
        QVector<StandInCall> calls;
        for (const StandInCall &call : archivegenCalls()) {
            if (call.arguments.value(2).startsWith(payload() + QLatin1Char('/')))
                calls.append(call);
        }
        return calls;
    }

    // The order of these members matters. The sample is built from folder.path(), so the folder
    // has to come first; on destruction the context goes before the run and the sample, and the
    // temporary folder is removed last.
    QTemporaryDir folder;
    SampleRelease sample;
    HeadlessRun run;
    std::unique_ptr<PackagingContext> context;
};

QStringList linesStartingWith(const QStringList &lines, const QString &start)
{
    // Keeps the order of the log, which the check that the start lines come first depends on.
    // QStringList::filter() would also match the text in the middle of a line.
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
    // The exe link in /proc names the resolved file, so a path that runs through a symbolic link
    // has to be resolved before the two can be compared.
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        // /proc also holds folders that are not processes; their names do not parse as numbers and
        // are skipped.
        if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget() != target)
            continue;
        // A process can end between the listing and this read. The open then fails, and the
        // process rightly counts as gone.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        // The state follows the program's name, which stands in parentheses and may itself contain
        // spaces or parentheses, so the last one is searched for. In "12 (a) b) S 1" it is at
        // index 8, and two further, past the blank, stands the state S.
        const int afterName = fields.lastIndexOf(')');
        if (afterName >= 0 && fields.mid(afterName + 2, 1) != "Z")
            found.append(id);
    }
    return found;
}
#endif

} // namespace

// Qt Test calls the private slots in turn. A slot whose name ends in _data fills a table, and the
// slot of the same name without that ending runs once for each row. The class has no fields, so
// nothing carries over from one case to the next.
class PayloadArchivesTest : public QObject
{
    Q_OBJECT

private slots:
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
    void stopEndsEveryArchivegenAtOnceAndPutsThePayloadBack();
    void secondRunCompressesOnlyWhatItCannotTake_data();
    void secondRunCompressesOnlyWhatItCannotTake();
};

void PayloadArchivesTest::frameworksOwnTopEntriesStayInThePayload()
{
    // Tests payloadContents() by itself, without a staged sample. Files at the top and files
    // inside a folder are written with similar names, because the rule for what stays behind
    // depends on the depth as well as on the name.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString payload = folder.filePath(QStringLiteral("data"));
    FileTree::writeFile(payload, QStringLiteral("Starlingcraft.exe"), QByteArray(12, 'x'));
    // With no contents given, the helper writes its default, which the expected listing shows to
    // be one byte, as in "notes.7z.txt 1".
    FileTree::writeFile(payload, QStringLiteral(".keep"));
    FileTree::writeFile(payload, QStringLiteral("ready.7z"));
    // The ending counts in any letter case, so this one has to be kept like "ready.7z".
    FileTree::writeFile(payload, QStringLiteral("Bundle.ZIP"));
    FileTree::writeFile(payload, QStringLiteral("sources.tar.gz"));
    // An archive's ending in the middle of the name does not make it an archive: this file is
    // expected among those to compress.
    FileTree::writeFile(payload, QStringLiteral("notes.7z.txt"));
    // A hidden folder at the top stays behind with everything in it, so this file turns up in none
    // of the lists checked below.
    FileTree::writeFile(payload, QStringLiteral(".hidden/inside.txt"));
    // Below the top, a hidden file and an archive are ordinary files, and both are expected to be
    // compressed with the rest of their folder.
    FileTree::writeFile(payload, QStringLiteral("Plugins/.config"), QByteArray(3, 'c'));
    FileTree::writeFile(payload, QStringLiteral("Plugins/old.zip"), QByteArray(5, 'z'));
    QDir().mkpath(payload + QStringLiteral("/Plugins/empty/too"));

    const PayloadContents contents = payloadContents(payload);

    QStringList files;
    for (const WeighedFile &file : contents.files)
        files.append(QStringLiteral("%1 %2").arg(file.path).arg(file.bytes));
    // Sorted because the order of the files is not what is checked here. The folders below are
    // compared unsorted, so their order, parent before child, is part of the check.
    files.sort();
    QCOMPARE(files, (QStringList{QStringLiteral("Plugins/.config 3"), QStringLiteral("Plugins/old.zip 5"),
                                 QStringLiteral("Starlingcraft.exe 12"), QStringLiteral("notes.7z.txt 1")}));
    QCOMPARE(contents.folders, (QStringList{QStringLiteral("Plugins"), QStringLiteral("Plugins/empty"),
                                            QStringLiteral("Plugins/empty/too")}));
    // "Plugins/empty" holds a folder and so is not empty itself; carrying the innermost one is
    // enough to bring back those above it.
    QCOMPARE(contents.emptyFolders, QStringList{QStringLiteral("Plugins/empty/too")});
    // The hidden file ".keep" stays in the payload too but is not reported here: this list names
    // the ready archives.
    QCOMPARE(contents.keptFiles, (QStringList{QStringLiteral("Bundle.ZIP"), QStringLiteral("ready.7z"),
                                              QStringLiteral("sources.tar.gz")}));
}

void PayloadArchivesTest::payloadMovedBackIsExactlyAsBefore()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const StagingLayout layout(folder.path());
    growPayload(layout.payload);
    // Takes away the write permission, so that the snapshot shows whether a file comes back with
    // its permissions. It has to happen before the snapshot is taken.
    QFile::setPermissions(layout.payload + QStringLiteral("/library.dll"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                              | QFileDevice::ExeUser);
    const QStringList before = snapshot(layout.payload);
    const PayloadContents contents = payloadContents(layout.payload);
    const QString parts = layout.packageParts(QStringLiteral("Starlingcraft"));
    // Three parts are asked for and the grown payload has far more files than that, so no part has
    // a reason to be dropped.
    PayloadSplit split({layout.payload, parts, QStringLiteral("payload")}, contents, stableParts(contents.files, 3));
    QCOMPARE(split.partCount(), 3);

    // The result is the text of what went wrong, so an empty string stands for a move that
    // succeeded.
    QCOMPARE(split.moveIntoParts({}), QString());
    // Only what the framework takes as it is stays; each part holds its
    // files at their paths.
    QCOMPARE(FileTree::entries(layout.payload), (QStringList{QStringLiteral(".keep"), QStringLiteral("ready.7z")}));
    // Parts are indexed from 0 in the code but numbered from 1 on disk: index 0 is the folder "1"
    // and the archive "payload-1.7z".
    QStringList moved;
    for (int i = 0; i < split.partCount(); ++i) {
        QCOMPARE(split.partFolder(i), parts + QStringLiteral("/%1").arg(i + 1));
        QCOMPARE(split.archive(i), layout.payload + QStringLiteral("/payload-%1.7z").arg(i + 1));
        for (const QString &file : FileTree::filesBelow(split.partFolder(i)))
            moved.append(file);
    }
    moved.sort();
    QStringList expected;
    for (const WeighedFile &file : contents.files)
        expected.append(file.path);
    expected.sort();
    // Comparing sorted lists instead of sets also catches a file that ended up in two parts, as
    // well as one that was lost.
    QCOMPARE(moved, expected);
    // An empty folder has no bytes to weigh, so it is not shared out like the files but goes to
    // the first part. Its top folder must then be among the entries handed to archivegen.
    QVERIFY(QFileInfo(split.partFolder(0) + QStringLiteral("/logs/empty")).isDir());
    QVERIFY(split.topEntries(0).contains(QStringLiteral("logs")));
    // Stands for what an interrupted archivegen leaves in the payload. Moving back has to delete
    // it, or the snapshot below would hold one entry more than before.
    FileTree::writeFile(layout.payload, QStringLiteral("payload-1.7z"), "half an archive");

    QCOMPARE(split.moveBack(), QStringList());

    QCOMPARE(snapshot(layout.payload), before);
    // The folder above the package's own part folder has to go as well, not just the parts in it.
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
    // The number of cores is capped at the same 64 that limits the setting, and no complaint is
    // expected, since nobody wrote a wrong value.
    QTest::newRow("not set on 96 cores: the most parts") << QVariant() << 96 << 64 << false;
    QTest::newRow("a count") << QVariant(QStringLiteral("2")) << 8 << 2 << false;
    QTest::newRow("blanks around it") << QVariant(QStringLiteral(" 4 ")) << 8 << 4 << false;
    QTest::newRow("one: the tools compress") << QVariant(QStringLiteral("1")) << 8 << 1 << false;
    QTest::newRow("the most") << QVariant(QStringLiteral("64")) << 2 << 64 << false;
    // A number outside 1 to 64 is not moved to the nearest limit: 0 gives the 8 cores rather than
    // 1, and 65 gives 8 rather than 64.
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 8 << 8 << true;
    QTest::newRow("too many") << QVariant(QStringLiteral("65")) << 8 << 8 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("all")) << 2 << 2 << true;
    QTest::newRow("a fraction") << QVariant(QStringLiteral("1.5")) << 2 << 2 << true;
    QTest::newRow("negative") << QVariant(QStringLiteral("-2")) << 2 << 2 << true;
    // A value of blanks counts as not set, so the cores decide without a complaint, unlike a value
    // that is present but unusable.
    QTest::newRow("no value: the cores") << QVariant(QStringLiteral(" ")) << 2 << 2 << false;
}

void PayloadArchivesTest::partCountComesFromTheSettingOrTheCores()
{
    QFETCH(QVariant, value);
    QFETCH(int, cores);
    QFETCH(int, count);
    QFETCH(bool, complaint);

    CollectingLog log;
    // An invalid QVariant becomes no value at all, which is different from an empty text. The
    // cores are passed in as well, so the result does not depend on the machine running the test.
    const InstallerThreads threads{QStringLiteral("installer/threads"),
                                   value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt, cores};

    QCOMPARE(archivePartCount(threads, log), count);
    // The message quotes the value without the blanks around it, and names the cores after the cap
    // of 64, the number of parts really used. Without a complaint, the log has to stay empty.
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
    // Equal sorted lists show that no file is missing, none is in both archives, and each has its
    // size and its path below the payload.
    QCOMPARE(together, expectedListing);
    QVERIFY(!QFileInfo::exists(staged.partsFolder()));
    // Guards the test itself: with more than 40 files there was really something to share out, so
    // the comparison above did not pass on a nearly empty payload.
    QVERIFY(payloadBefore.size() > 40);

    const QVector<StandInCall> calls = staged.payloadArchivegenCalls();
    QCOMPARE(calls.size(), 2);
    QList<QStringList> arguments;  // of each call, by archive
    for (const StandInCall &call : calls) {
        // Where the stage's other tools work, not in a part's folder.
        QCOMPARE(call.workingFolder, staged.sample.stagingFolder());
        arguments.append(call.arguments);
    }
    // The two processes run side by side and may be recorded in either order, so the calls are
    // sorted by archive path. Plain text order is enough while the part numbers have one digit.
    std::sort(arguments.begin(), arguments.end(),
              [](const QStringList &a, const QStringList &b) { return a.value(2) < b.value(2); });
    for (int i = 0; i < 2; ++i) {
        const QString part = staged.partsFolder() + QStringLiteral("/Starlingcraft/%1").arg(i + 1);
        // No level was set for this run, so the default of 5 is expected.
        QCOMPARE(arguments.at(i).mid(0, 3), (QStringList{QStringLiteral("-c"), QStringLiteral("5"),
                                                         payload + QStringLiteral("/payload-%1.7z").arg(i + 1)}));
        // The archive is made of the entries at the top of the part's folder.
        QStringList sources;
        // The part folders are already deleted at this point, so the expected arguments are
        // derived from what each archive lists. Their order, by name without case, is checked too.
        for (const QString &top : topsOf(i == 0 ? first : second))
            sources.append(part + QLatin1Char('/') + top);
        QCOMPARE(arguments.at(i).mid(3), sources);
    }
    // The empty folders travel with the first part.
    QVERIFY(topsOf(first).contains(QStringLiteral("logs")));

    // Both start, each says so when done, and repogen follows.
    const QStringList lines = staged.run.logLines().mid(linesBefore);
    // The prefix leaves out the lines about the runtime's archives. Four remain: a start and a
    // success for each of the two parts.
    const QStringList archiveLines = linesStartingWith(lines, QStringLiteral("archivegen payload-"));
    QCOMPARE(archiveLines.size(), 4);
    // Both start lines have to come before either success line, which would not hold if the second
    // part waited for the first.
    QCOMPARE(archiveLines.mid(0, 2), (QStringList{partStart(first, 1), partStart(second, 2)}));
    QVERIFY(lines.contains(QStringLiteral("archivegen payload-1.7z success.")));
    QVERIFY(lines.contains(QStringLiteral("archivegen payload-2.7z success.")));
    QVERIFY(lines.contains(QStringLiteral("archivegen: standing in for the real tool")));
    // If the repogen line were missing, indexOf() would give -1 and this would fail as well. The
    // archive's line is known to be there from the check above.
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
    // A level that is a number but not one of those accepted falls back to the default, so 4 is
    // passed on as 5 and not as the nearest level.
    QTest::newRow("unusable: the tools' default") << QVariant(QStringLiteral("4")) << QStringLiteral("5");
}

void PayloadArchivesTest::archivegenCompressesAtTheRunsLevel()
{
    QFETCH(QVariant, level);
    QFETCH(QString, passed);

    StagedSample staged;
    staged.run.threads.count = QStringLiteral("3");
    // An invalid QVariant means the setting is absent, passed on as no value and not as an empty
    // text.
    staged.run.compression = {QStringLiteral("installer/compression"),
                              level.isValid() ? std::optional<QString>(level.toString()) : std::nullopt};
    staged.stage();

    staged.runInstallerSteps();

    QCOMPARE(staged.payloadArchivegenCalls().size(), 3);
    // All calls are looked at here, including those for the runtime's parts, since the level holds
    // for the whole run.
    const QVector<StandInCall> calls = staged.archivegenCalls();
    for (const StandInCall &call : calls)
        QCOMPARE(call.arguments.mid(0, 2), (QStringList{QStringLiteral("-c"), passed}));
}

void PayloadArchivesTest::onePartOrNoInstallerLeavesThePayloadToTheTools_data()
{
    QTest::addColumn<QString>("threads");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");

    // Both installers are wanted here, so the single part is the one reason not to compress
    // beforehand.
    QTest::newRow("one part") << QStringLiteral("1") << true << true;
    // Four parts would be allowed, but with no installer to build nothing would use the archives.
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
    // Counts the runtime's calls too: neither package may have been compressed.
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

    // "%n" in these lines is replaced by the name of an archive, and "%1" by the path of the
    // missing tool. Neither is known yet while the table is being built.
    const QString fallback = QStringLiteral("，改由安装工具自己压缩安装内容");
    QTest::newRow("archivegen fails")
        << QStringLiteral("exit 2") << QStringLiteral("archivegen %n 未成功（exit code 2）") + fallback << 0
        << 2;
    QTest::newRow("archivegen crashes")
        << QStringLiteral("crash") << QStringLiteral("archivegen %n 未成功（crashed）") + fallback << 0 << 2;
    QTest::newRow("archivegen past its limit")
        << QStringLiteral("hang") << QStringLiteral("archivegen %n 未成功（timed out after 700 ms）") + fallback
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
    // Counted for the product alone, because the "calls" column is a maximum for its two parts.
    const int started = staged.payloadArchivegenCalls().size();
    // The runtime's parts may be the first to start and fail, before any
    // of the product's does.
    const int startedAtAll = staged.archivegenCalls().size();
    QVERIFY2(started <= calls && (calls == 0 || startedAtAll >= 1), qPrintable(QString::number(started)));
    const QStringList lines = staged.run.logLines().mid(linesBefore);
    line.replace(QStringLiteral("%1"),
                 QDir::toNativeSeparators(QFileInfo(archivegen).absolutePath() + QStringLiteral("/archivegen")));
    const QStringList said = lines.filter(QStringLiteral("改由安装工具自己压缩"));
    // One line for the whole run, although several parts of two packages may fail at nearly the
    // same time.
    QCOMPARE(said.size(), 1);
    // Whichever part, of the product or of the runtime, failed first.
    QStringList possible;
    // Which part fails first depends on timing, so each of the four possible lines is built from
    // its own copy of the text and any one of them will do.
    for (const QString &archive : {QStringLiteral("payload-1.7z"), QStringLiteral("payload-2.7z"),
                                   QStringLiteral("RuntimeEnv-1.7z"), QStringLiteral("RuntimeEnv-2.7z")})
        possible.append(QString(line).replace(QStringLiteral("%n"), archive));
    QVERIFY2(possible.contains(said.first()), qPrintable(said.first()));
    // The runtime's data is back as well.
    QVERIFY(QFileInfo(staged.sample.stagingFolder() + QStringLiteral("/packages/RuntimeEnv/data/RuntimeEnv/opencv_world452.dll")).isFile());
    QVERIFY(lines.filter(QStringLiteral(" success.")).filter(QStringLiteral("archivegen")).isEmpty());
    QVERIFY(lines.contains(QStringLiteral("repogen repository success.")));
    QVERIFY(lines.contains(QStringLiteral("binarycreator offline_install success.")));
    // Falling back to the tools' compression is not a failed step: the installers were still
    // built.
    QVERIFY2(context.failedSteps.isEmpty(), qPrintable(context.failedSteps.join(QLatin1Char(','))));
}

void PayloadArchivesTest::payloadTooWideForOneCommandLineIsLeftToTheTools()
{
    StagedSample staged;
    staged.run.threads.count = QStringLiteral("2");
    PackagingContext &context = staged.stage();
    // Every file at the top becomes an argument of its own. The names have 34 characters, 85000
    // for all 2500, so even shared between two command lines at least one gets 42500 before any
    // folder is added, more than the 32767 Windows allows for a whole command line.
    for (int i = 0; i < 2500; ++i)
        FileTree::writeFile(staged.payload(), QStringLiteral("a-file-at-the-top-of-data-%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    const QStringList before = snapshot(staged.payload());
    const int linesBefore = staged.run.logLines().size();

    staged.runInstallerSteps();

    QCOMPARE(snapshot(staged.payload()), before);
    // This speaks for the product alone; the check does not rule out calls for the runtime's
    // parts.
    QVERIFY(staged.payloadArchivegenCalls().isEmpty());
    const QStringList said = staged.run.logLines().mid(linesBefore).filter(QStringLiteral("改由安装工具自己压缩"));
    QCOMPARE(said.size(), 1);
    // The line states how many parts were planned, the 2 set above, and gives the reason in
    // parentheses.
    QVERIFY2(said.first().startsWith(QStringLiteral("安装内容未能分成2个部分（")), qPrintable(said.first()));
    QVERIFY2(said.first().contains(QStringLiteral("too many for one command line")), qPrintable(said.first()));
    QVERIFY(context.failedSteps.isEmpty());
    QCOMPARE(staged.sample.tools().calls(QStringLiteral("repogen")).size(), 1);
}

void PayloadArchivesTest::stopEndsEveryArchivegenAtOnceAndPutsThePayloadBack()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SampleRelease sample(folder.path());
    HeadlessRun run;
    run.pluginShareFolder = sample.pluginShareFolder();
    run.limits = roomyLimits();
    // Ten minutes, far beyond the 15 seconds allowed below, so it has to be the stop that ends the
    // hanging processes and not their limit.
    run.limits.archiveMs = 600000;
    run.threads.count = QStringLiteral("2");
    sample.tools().setMode(QStringLiteral("archivegen"), QStringLiteral("hang"));
    // Stopped once both are at work: each has said where it works.
    QElapsedTimer sinceStop;
    QTimer poll;
    // The timer can fire because events are still handled on this thread while package() waits for
    // its tools; a wait that blocked them would never see the stop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // An elapsed timer is invalid until it is started, so this also makes sure the stop is
        // requested once, with the time counted from that first request.
        if (run.logLines().filter(QStringLiteral("archivegen: working in")).size() >= 2 && !sinceStop.isValid()) {
            sinceStop.start();
            run.cancellation.request();
        }
    });
    poll.start(10);

    const PackagingResult result = run.package(HeadlessRun::inputsFor(sample));

    // If two processes were never at work together, no stop was requested and the checks below
    // would prove nothing, so the whole log is shown instead.
    QVERIFY2(sinceStop.isValid(), qPrintable(run.logLines().join(QLatin1Char('\n'))));
    QVERIFY2(sinceStop.elapsed() < 15000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(result.ending, RunEnding::Cancelled);
    const QStringList lines = run.logLines();
    QCOMPARE(lines.last(), QStringLiteral("打包已取消"));
    // Processes ended by the stop must not be treated as failed ones: no fallback to the tools is
    // announced, and no crash is reported.
    QVERIFY(lines.filter(QStringLiteral("改由安装工具自己压缩")).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("process exit crash")).isEmpty());
    // Every part was to start; the stop may have come before the last did.
    const int started = sample.tools().calls(QStringLiteral("archivegen")).size();
    // The start lines of both packages are counted. A part may be announced and then stopped
    // before its process exists, so there can be fewer calls than lines, but not more.
    QVERIFY2(started >= 2 && started <= lines.filter(QStringLiteral(" 开始压缩：")).size(), qPrintable(QString::number(started)));
    QVERIFY(sample.tools().calls(QStringLiteral("repogen")).isEmpty());
#ifndef Q_OS_WIN
    // A killed process can take a moment to disappear, so the check is repeated for up to 10
    // seconds before it fails.
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(sample.tools().toolPath(QStringLiteral("archivegen"))).isEmpty(), 10000);
#endif

    // Every package's files are back in its data folder, as a run that
    // compresses nothing leaves them; no part folder and no archive is left.
    HeadlessRun plainRun;
    plainRun.pluginShareFolder = sample.pluginShareFolder();
    // With neither installer wanted nothing is compressed, which makes this run's packages the
    // pattern for what the stopped run must leave behind.
    plainRun.online = false;
    plainRun.offline = false;
    PackagingInputs plainInputs = HeadlessRun::inputsFor(sample);
    // A staging folder of its own, so that this run does not overwrite the very state it is
    // compared with.
    plainInputs.stagingFolder = folder.filePath(QStringLiteral("plain-staging"));
    QVERIFY(plainRun.package(plainInputs).uploadReady());
    const QString packages = QStringLiteral("/packages");
    // Compares which entries exist, not their bytes or times.
    QCOMPARE(FileTree::entries(sample.stagingFolder() + packages), FileTree::entries(plainInputs.stagingFolder + packages));
    QVERIFY(!QFileInfo::exists(sample.stagingFolder() + QStringLiteral("/payload-parts")));
}

void PayloadArchivesTest::secondRunCompressesOnlyWhatItCannotTake_data()
{
    QTest::addColumn<QString>("change");  // between the runs

    QTest::newRow("nothing changed") << QString();
    QTest::newRow("one file of the product rebuilt") << QStringLiteral("file");
    QTest::newRow("a cached archive damaged") << QStringLiteral("damage");
    QTest::newRow("another compression level") << QStringLiteral("level");
}

void PayloadArchivesTest::secondRunCompressesOnlyWhatItCannotTake()
{
    QFETCH(QString, change);

    QTemporaryDir cacheFolder;
    QVERIFY(cacheFolder.isValid());
    // Declared outside both samples, since the second run has to find what the first one stored.
    const QString cache = cacheFolder.filePath(QStringLiteral("archives"));
    // Two samples with the same content: which of the share's two plug-in
    // builds is the newest may differ between them when both were written
    // within one tick, so each has only one.
    StagedSample first;
    QVERIFY(QDir(first.sample.pluginShareFolder() + QStringLiteral("/build-1")).removeRecursively());
    first.run.threads.count = QStringLiteral("3");
    first.run.archiveCacheFolder = cache;
    first.stage();
    first.runInstallerSteps();
    const int firstCalls = first.archivegenCalls().size();
    // Three parts of the product and at least one of the runtime, so the cache is tested across
    // both packages.
    QVERIFY(firstCalls >= 4);
    QVERIFY(first.run.logLines().filter(QStringLiteral("取自压缩缓存")).isEmpty());
    // One folder in the cache for each archive made shows that all of them were stored.
    QCOMPARE(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), firstCalls + 1);  // and "released"

    StagedSample second;
    QVERIFY(QDir(second.sample.pluginShareFolder() + QStringLiteral("/build-1")).removeRecursively());
    second.run.threads.count = QStringLiteral("3");
    second.run.archiveCacheFolder = cache;
    if (change == QLatin1String("level"))
        second.run.compression = {QStringLiteral("installer/compression"), QStringLiteral("1")};
    second.stage();
    // The new contents have the same length as the old, so the size gives nothing away: the change
    // has to be noticed from the bytes.
    if (change == QLatin1String("file"))
        FileTree::writeFileAt(second.payload() + QStringLiteral("/library.dll"), QByteArray(150000, 'L'));
    QString damaged;
    if (change == QLatin1String("damage")) {
        // Sorted by name so that the choice is repeatable. The first entry has to be an archive's
        // folder and not "released", which is in the same list.
        const QStringList entries = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        damaged = cache + QLatin1Char('/') + entries.first() + QStringLiteral("/archive.7z");
        QByteArray bytes = FileTree::readFile(damaged);
        // Changes one byte and keeps the length, so that the damage shows in the contents alone. A
        // first byte that is already X becomes Y, or nothing would have changed.
        bytes[0] = bytes.at(0) == 'X' ? 'Y' : 'X';
        // Deleting first makes the damaged archive a new file. If the old one had a second name
        // elsewhere through a hard link, writing into it would change that copy too, and the first
        // run's archives are compared below.
        QVERIFY(QFile::remove(damaged));
        FileTree::writeFileAt(damaged, bytes);
    }
    const int linesBefore = second.run.logLines().size();

    second.runInstallerSteps();

    const QStringList lines = second.run.logLines().mid(linesBefore);
    const int compressed = second.archivegenCalls().size();
    const QStringList taken = lines.filter(QStringLiteral(" 内容未变，取自压缩缓存"));
    const QStringList damagedLines = lines.filter(QStringLiteral("的存档已损坏，已删除，重新压缩"));
    // Each archive is either compressed or taken from the cache, so the two add up to the first
    // run's number whatever was changed.
    QCOMPARE(compressed + taken.size(), firstCalls);
    if (change.isEmpty()) {
        QCOMPARE(compressed, 0);
    } else if (change == QLatin1String("file")) {
        // A changed file that keeps its size must not move other files between the parts, or more
        // than one of the product's archives would have to be made again.
        QCOMPARE(second.payloadArchivegenCalls().size(), 1);
        QCOMPARE(compressed, 1);
    } else if (change == QLatin1String("damage")) {
        QCOMPARE(compressed, 1);
        QCOMPARE(damagedLines.size(), 1);
        // Compressed again, the part's archive is whole in the cache again.
        QVERIFY(FileTree::readFile(damaged) != QByteArray());
    } else {
        // An archive made at level 5 must not serve a run at level 1, although the files are the
        // same, so nothing is taken from the cache.
        QCOMPARE(compressed, firstCalls);
    }
    if (change != QLatin1String("damage"))
        QVERIFY(damagedLines.isEmpty());
    // Whatever was taken is the very archive the first run made.
    for (const QString &line : taken) {
        // The second word of the line is the archive's name. Its beginning tells the package, and
        // with that the data folder in which both runs have placed it.
        const QString name = line.section(QLatin1Char(' '), 1, 1);
        const QString package = name.startsWith(QLatin1String("payload-")) ? QStringLiteral("Starlingcraft")
                                                                         : QStringLiteral("RuntimeEnv");
        const QString relative = QStringLiteral("/packages/%1/data/%2").arg(package, name);
        QCOMPARE(FileTree::readFile(second.sample.stagingFolder() + relative),
                 FileTree::readFile(first.sample.stagingFolder() + relative));
    }
    QVERIFY(!QFileInfo::exists(second.partsFolder()));
    QVERIFY(lines.contains(QStringLiteral("repogen repository success.")));
}

// Starts a QCoreApplication without any GUI, which provides the event loop that the timer in the
// stop test needs and lets the tests run without a display.
QTEST_GUILESS_MAIN(PayloadArchivesTest)
#include "tst_payloadarchives.moc"
