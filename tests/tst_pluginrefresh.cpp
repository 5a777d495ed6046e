/*
 * Checks how the newest plug-in build is chosen and how its libraries are laid over those in the
 * payload. The choice is tested on plain candidate lists without touching a disk. The other runs
 * go through RefreshFixture, where a local folder plays the share, and compare the log lines, the
 * stage's verdict on the run and the content of the files. Folder ages are shifted after the files
 * have been written, since adding a file renews the folder's time.
 */
#include "packaging/PackagingContext.h"
#include "packaging/PluginFolderChoice.h"
#include "packaging/PluginRefresh.h"
#include "support/FileTimes.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// QTest needs these types known to the meta-type system before they can be data columns. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(QVector<PluginFolderCandidate>)
Q_DECLARE_METATYPE(StageEnd)

namespace {

// The lines the stage is expected to log. The second is a prefix that the chosen folder's path
// follows.
const QString unreachableLine = QStringLiteral("获取最新轮廓定位失败，请确认是否能够访问服务器");
const QString pathLine = QStringLiteral("轮廓定位最新路径:");
const QString updateFailedLine = QStringLiteral("轮廓定位更新失败");

// The times share one date, so rows differ in hours and minutes alone.
QDateTime at(const char *time)
{
    return QDateTime(QDate(2024, 5, 17), QTime::fromString(QLatin1String(time), QStringLiteral("hh:mm")));
}

// Builds a candidate that is a folder. The row for an entry that is none spells its braces out,
// with false in second place.
PluginFolderCandidate folder(const char *name, const QDateTime &created, const QDateTime &modified)
{
    return {QLatin1String(name), true, created, modified};
}

// A staging folder with its payload folder, and a local folder standing in
// for the plug-in share.
class RefreshFixture
{
public:
    // Both folders exist from the start, so a test about a missing share has to point to a path
    // below it.
    RefreshFixture()
    {
        QDir().mkpath(processors());
        QDir().mkpath(share());
    }

    QString share() const { return m_folder.filePath(QStringLiteral("share")); }
    QString processors() const
    {
        return m_folder.filePath(QStringLiteral("staging/packages/Starlingcraft/data/Plugins/Processors"));
    }

    // Runs the stage with the given share folder (the share itself by default).
    StageEnd refresh(const QString &shareFolder)
    {
        // The share is set on the run first, because the context is made from the run just below.
        m_run.pluginShareFolder = shareFolder;
        // Apart from the staging folder the inputs keep their defaults.
        PackagingInputs inputs;
        inputs.stagingFolder = m_folder.filePath(QStringLiteral("staging"));
        PackagingContext context = m_run.contextFor(inputs);
        return refreshPlugins(context);
    }
    StageEnd refresh() { return refresh(share()); }

    // The tests refresh once per fixture, so these are the lines of a single run.
    QStringList lines() const { return m_run.log.lines; }

private:
    QTemporaryDir m_folder;
    HeadlessRun m_run;
};

} // namespace

class PluginRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void newestFolderIsTheLastModifiedOne_data();
    void newestFolderIsTheLastModifiedOne();
    void shareFolderLiesOnThePluginServer();
    void unlistableShareIsReportedAndTheRunGoesOn_data();
    void unlistableShareIsReportedAndTheRunGoesOn();
    void newestBuildReplacesLibrariesAndBuildFilesStay();
    void trackerMissingFromTheNewestBuild_data();
    void trackerMissingFromTheNewestBuild();
};

void PluginRefreshTest::newestFolderIsTheLastModifiedOne_data()
{
    QTest::addColumn<QVector<PluginFolderCandidate>>("candidates");
    // The position in the candidate list, or -1 when nothing qualifies.
    QTest::addColumn<int>("chosen");

    // B was created earlier than A, but its change at 11:00 is later than A's at 10:00, and that
    // decides.
    QTest::newRow("later modification replaces the first choice")
        << QVector<PluginFolderCandidate>{folder("A", at("10:00"), at("10:00")),
                                          folder("B", at("09:00"), at("11:00"))}
        << 1;
    QTest::newRow("earlier modification keeps the first choice")
        << QVector<PluginFolderCandidate>{folder("A", at("11:00"), at("11:00")),
                                          folder("B", at("10:00"), at("10:30"))}
        << 0;
    // A later candidate must be strictly newer to take over, so a tie leaves position 0.
    QTest::newRow("equal times keep the earlier name")
        << QVector<PluginFolderCandidate>{folder("A", at("10:00"), at("10:00")),
                                          folder("B", at("10:00"), at("10:00"))}
        << 0;
    // Measured against the choice's creation (09:00) B would win, although
    // A was changed after B.
    QTest::newRow("compared with the choice's modification, not its creation")
        << QVector<PluginFolderCandidate>{folder("A", at("09:00"), at("12:00")),
                                          folder("B", at("10:00"), at("11:00"))}
        << 0;
    // A at 10:00 is taken first, B at 12:00 replaces it, and C at 11:00 is compared with B, not
    // with A, so the result stays 1.
    QTest::newRow("an older folder after the newest does not replace it")
        << QVector<PluginFolderCandidate>{folder("A", at("08:00"), at("10:00")),
                                          folder("B", at("08:00"), at("12:00")),
                                          folder("C", at("08:00"), at("11:00"))}
        << 1;
    // A would win by its change at 12:00, but an invalid creation time rules it out before times
    // are compared.
    QTest::newRow("a folder without creation time is skipped")
        << QVector<PluginFolderCandidate>{folder("A", QDateTime(), at("12:00")),
                                          folder("B", at("10:00"), at("10:00"))}
        << 1;
    QTest::newRow("an entry that is no folder is skipped")
        << QVector<PluginFolderCandidate>{{QStringLiteral("A"), false, at("12:00"), at("12:00")},
                                          folder("B", at("10:00"), at("10:00"))}
        << 1;
    // The one candidate is ruled out, which must give the same -1 as an empty listing.
    QTest::newRow("no folder qualifies")
        << QVector<PluginFolderCandidate>{folder("A", QDateTime(), at("12:00"))} << -1;
    QTest::newRow("empty listing") << QVector<PluginFolderCandidate>() << -1;
}

void PluginRefreshTest::newestFolderIsTheLastModifiedOne()
{
    QFETCH(QVector<PluginFolderCandidate>, candidates);
    QFETCH(int, chosen);
    QCOMPARE(chooseNewestPluginFolder(candidates), chosen);
}

void PluginRefreshTest::shareFolderLiesOnThePluginServer()
{
    QCOMPARE(pluginShareFolder(QStringLiteral("files01")), QStringLiteral("//files01/upload/KORPA/定位插件/V1.5"));
    // Without a server the path is empty and not one with a blank host. The stage can then tell a
    // missing setting from a share it cannot reach.
    QCOMPARE(pluginShareFolder(QString()), QString());
}

void PluginRefreshTest::unlistableShareIsReportedAndTheRunGoesOn_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("line");
    QTest::newRow("share folder missing") << QStringLiteral("missing") << unreachableLine;
    QTest::newRow("share holds files only") << QStringLiteral("files only") << unreachableLine;
    QTest::newRow("share holds hidden folders only") << QStringLiteral("hidden only") << unreachableLine;
    // The working folder holds a plug-in build: an empty share path must not
    // be read as the current folder, and the network is not to blame.
    QTest::newRow("plug-in server not set")
        << QStringLiteral("not set") << QStringLiteral("未设置插件服务器，请在settings.ini中设置plugins/server");
}

void PluginRefreshTest::unlistableShareIsReportedAndTheRunGoesOn()
{
    QFETCH(QString, situation);
    QFETCH(QString, line);
    RefreshFixture fixture;
    // Stands for the library that came with the build. Its content at the end shows whether
    // anything was copied over it.
    FileTree::writeFileAt(QDir(fixture.processors()).filePath(QStringLiteral("OutlineTracker.dll")), "build copy");

    QString shareFolder = fixture.share();
    // The current folder belongs to the whole process, so it is remembered here and put back after
    // the run.
    const QString previousFolder = QDir::currentPath();
    if (situation == QLatin1String("missing")) {
        shareFolder += QStringLiteral("/gone");
    } else if (situation == QLatin1String("files only")) {
        FileTree::writeFileAt(QDir(shareFolder).filePath(QStringLiteral("OutlineTracker.dll")), "share copy");
    } else if (situation == QLatin1String("hidden only")) {
        // The library itself would do, but the dot hides its folder on Unix-like systems, so the
        // listing has no build to offer.
        FileTree::writeFileAt(QDir(shareFolder).filePath(QStringLiteral(".build-1/OutlineTracker.dll")), "share copy");
    } else {
        FileTree::writeFileAt(QDir(shareFolder).filePath(QStringLiteral("build-1/OutlineTracker.dll")), "share copy");
        // Makes the trap work: read as the current folder, an empty path would find build-1 and
        // copy its library over the build's.
        QDir::setCurrent(shareFolder);
        shareFolder.clear();
    }

    const StageEnd end = fixture.refresh(shareFolder);
    // Restored before the first comparison, because a failing QCOMPARE leaves the function at once
    // and later tests would run in the wrong folder.
    QDir::setCurrent(previousFolder);

    // Exactly one line is expected, so no path or copy line may accompany the report.
    QCOMPARE(fixture.lines(), QStringList{line});
    QCOMPARE(end, StageEnd::GoOn);
    QCOMPARE(FileTree::readFile(QDir(fixture.processors()).filePath(QStringLiteral("OutlineTracker.dll"))),
             QByteArray("build copy"));
}

void PluginRefreshTest::newestBuildReplacesLibrariesAndBuildFilesStay()
{
    RefreshFixture fixture;
    const QDir processors(fixture.processors());
    FileTree::writeFileAt(processors.filePath(QStringLiteral("OutlineTracker.dll")), "build copy");
    FileTree::writeFileAt(processors.filePath(QStringLiteral("EdgeFinder.dll")), "build copy");

    // The newest build comes first by name, so neither the first nor the
    // last name wins by position alone.
    const QDir share(fixture.share());
    FileTree::writeFileAt(share.filePath(QStringLiteral("alpha/OutlineTracker.dll")), "newest");
    FileTree::writeFileAt(share.filePath(QStringLiteral("alpha/filters/Smooth.dll")), "newest");
    FileTree::writeFileAt(share.filePath(QStringLiteral("alpha/notes.txt")));
    FileTree::writeFileAt(share.filePath(QStringLiteral("beta/OutlineTracker.dll")), "older");
    // Has to follow the writes above, which renew the folder's time. Without the shift beta,
    // written last, would not be the older build.
    shiftLastModified(share.filePath(QStringLiteral("alpha")), 3600);

    QCOMPARE(fixture.refresh(), StageEnd::GoOn);

    const QString chosen = fixture.share() + QStringLiteral("/alpha");
    // The files of the build folder come before those in its subfolders. The text file has no
    // line, since it is not copied.
    QCOMPARE(fixture.lines(), (QStringList{
                                  pathLine + chosen,
                                  QStringLiteral("copy %1/OutlineTracker.dll 1").arg(chosen),
                                  QStringLiteral("copy %1/filters/Smooth.dll 1").arg(chosen),
                              }));
    QCOMPARE(FileTree::readFile(processors.filePath(QStringLiteral("OutlineTracker.dll"))), QByteArray("newest"));
    QCOMPARE(FileTree::readFile(processors.filePath(QStringLiteral("filters/Smooth.dll"))), QByteArray("newest"));
    // Files that the chosen build does not contain are left in place: the refresh overwrites and
    // adds but does not clear the folder first.
    QCOMPARE(FileTree::readFile(processors.filePath(QStringLiteral("EdgeFinder.dll"))), QByteArray("build copy"));
    QVERIFY(!processors.exists(QStringLiteral("notes.txt")));
}

void PluginRefreshTest::trackerMissingFromTheNewestBuild_data()
{
    QTest::addColumn<bool>("buildHadTracker");
    QTest::addColumn<StageEnd>("end");
    QTest::addColumn<QStringList>("lastLines");

    // What decides is whether the tracker lies in the payload after the copying, wherever it came
    // from. The build's copy is enough to go on.
    QTest::newRow("the build's copy stays") << true << StageEnd::GoOn << QStringList{};
    QTest::newRow("the run ends") << false << StageEnd::EndRun << QStringList{updateFailedLine};
}

void PluginRefreshTest::trackerMissingFromTheNewestBuild()
{
    QFETCH(bool, buildHadTracker);
    QFETCH(StageEnd, end);
    QFETCH(QStringList, lastLines);

    RefreshFixture fixture;
    const QString tracker = QDir(fixture.processors()).filePath(QStringLiteral("OutlineTracker.dll"));
    if (buildHadTracker)
        FileTree::writeFileAt(tracker, "build copy");
    const QDir share(fixture.share());
    FileTree::writeFileAt(share.filePath(QStringLiteral("build-1/OutlineTracker.dll")), "older");
    FileTree::writeFileAt(share.filePath(QStringLiteral("build-2/EdgeFinder.dll")), "newest");
    // Moves build-1 back in time, so build-2 is the newest although it lacks the tracker.
    shiftLastModified(share.filePath(QStringLiteral("build-1")), -3600);

    QCOMPARE(fixture.refresh(), end);

    const QString chosen = fixture.share() + QStringLiteral("/build-2");
    // The copy of EdgeFinder.dll is logged in both rows, so the missing tracker is noticed after
    // the copying, and the failure line comes last.
    QCOMPARE(fixture.lines(), QStringList({pathLine + chosen, QStringLiteral("copy %1/EdgeFinder.dll 1").arg(chosen)})
                                  + lastLines);
    // The older build on the share does hold a tracker. Its absence here in the second row shows
    // that the stage does not fall back on that build.
    QCOMPARE(QFileInfo::exists(tracker), buildHadTracker);
}

QTEST_GUILESS_MAIN(PluginRefreshTest)
#include "tst_pluginrefresh.moc"
