/*
 * Tests how a source folder's version is obtained from "git describe --tags", and which versions
 * may go into a file name. Most tests prepare a folder, with the real git or a scripted one, then
 * call querySourceVersion, which runs the query through a ToolRunner and turns its outcome into a
 * version. They compare that version and the complete log with what is expected, so an extra
 * message fails a test just as a missing one does. Where the search path is changed, a SearchPath
 * object lives in an inner block around the query alone. The file name rule is tested directly,
 * without running a tool.
 */
#include "support/CollectingLog.h"
#include "support/GitRepository.h"
#include "support/ScriptedTool.h"
#include "support/SearchPath.h"
#include "packaging/VersionStamping.h"
#include "tools/GitVersion.h"
#include "tools/ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The query as a run makes it, on a tool runner of its own, waited for.
QString querySourceVersion(const QString &folder, CollectingLog &log, int timeLimitMs = 30000)
{
    // Declared before the runner that is built on it, so it is destroyed after it.
    ToolProcess process(log);
    ToolRunner runner(process, log);
    std::optional<ToolOutcome> outcome;
    // Connected before start(), so an end reported from within start() is caught too.
    QObject::connect(&runner, &ToolRunner::finished, [&outcome](const ToolOutcome &ended) { outcome = ended; });
    runner.start(sourceVersionQuery(folder, timeLimitMs));
    // Twice the default limit of 30000 ms, so the query's own limit strikes first; this one only
    // ends the wait if finished never comes.
    QDeadlineTimer deadline(60000);
    // qWait keeps the event loop running, which the process and its time limit need to make
    // progress.
    while (!outcome && !deadline.hasExpired())
        QTest::qWait(5);
    // Failed queries are expected to give an empty version, so a missing answer gets a text of its
    // own and cannot pass for one.
    return outcome ? sourceVersionFrom(*outcome, log) : QStringLiteral("no answer");
}

// The state in which versionIsWhatDescribePrints leaves the folder before it asks for the version.
enum class SourceFolder {
    TagOnCurrentCommit,
    CommitsAfterTag,
    UnicodeTag,
    NoTag,
    NoRepository,
    Missing,
};

const QString timedOutOrFailed = QStringLiteral("Git command timed out or failed.");

// A "git" of the test's own, first on the search path.
QString writeFakeGit(const QString &folder, const QByteArray &script)
{
    // This only installs the tool; the caller puts the folder on the search path. An empty result
    // means failure, which callers check.
    return installScriptedTool(folder, QStringLiteral("git"), script);
}

const char *const needsRealGit = "needs the real git, which is not installed here";

} // namespace

// Lets the enum travel through a test data column. It has to stand at global scope and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SourceFolder)

class GitVersionTest : public QObject
{
    Q_OBJECT

private slots:
    void versionIsWhatDescribePrints_data();
    void versionIsWhatDescribePrints();
    void missingGitIsReportedAtOnce();
    void onlyStandardOutputOfDescribeTagsCounts();
    void queryThatOutlastsItsLimitIsStopped();
    void versionMustFitInAFileName_data();
    void versionMustFitInAFileName();
};

void GitVersionTest::versionIsWhatDescribePrints_data()
{
    // Column names and types must match the QFETCH calls in the test. An empty "lines" means the
    // query must log nothing.
    QTest::addColumn<SourceFolder>("folder");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("tag on the current commit") << SourceFolder::TagOnCurrentCommit << QStringLiteral("2.3.4")
                                               << QStringList();
    // {head} stands for the abbreviated name of the current commit.
    QTest::newRow("two commits after the tag")
        << SourceFolder::CommitsAfterTag << QStringLiteral("v1.2-2-g{head}") << QStringList();
    QTest::newRow("tag name outside ASCII") << SourceFolder::UnicodeTag << QStringLiteral("发布-7") << QStringList();
    // Here git runs but finds nothing to describe: the version is empty and the log stays silent,
    // unlike the missing folder below.
    QTest::newRow("no tag") << SourceFolder::NoTag << QString() << QStringList();
    QTest::newRow("not a repository") << SourceFolder::NoRepository << QString() << QStringList();
    QTest::newRow("folder does not exist") << SourceFolder::Missing << QString()
                                           << QStringList{timedOutOrFailed};
}

void GitVersionTest::versionIsWhatDescribePrints()
{
    QFETCH(SourceFolder, folder);
    QFETCH(QString, version);
    QFETCH(QStringList, lines);
    // The missing folder needs no repository built, so that row runs even without git.
    if (folder != SourceFolder::Missing && !GitRepository::available())
        QSKIP(needsRealGit);
    const QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("source"));

    if (folder == SourceFolder::NoRepository) {
        QVERIFY(QDir().mkdir(path));
    } else if (folder != SourceFolder::Missing) {
        GitRepository repository(path);
        repository.commitFile(QStringLiteral("KORPA.pro"), "TEMPLATE = subdirs\n", QStringLiteral("First"));
        if (folder == SourceFolder::TagOnCurrentCommit)
            repository.tag(QStringLiteral("2.3.4"));
        if (folder == SourceFolder::UnicodeTag)
            repository.tag(QStringLiteral("发布-7"));
        if (folder == SourceFolder::CommitsAfterTag) {
            repository.tag(QStringLiteral("v1.2"));
            repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Second"));
            repository.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Third"));
            // The name is known only after the last commit. If git prints 1a2b3c4, the expected
            // version becomes v1.2-2-g1a2b3c4: two commits after v1.2.
            version.replace(QStringLiteral("{head}"),
                            repository.git({QStringLiteral("rev-parse"), QStringLiteral("--short"),
                                            QStringLiteral("HEAD")}));
        }
    }

    CollectingLog log;
    QCOMPARE(querySourceVersion(path, log), version);
    QCOMPARE(log.lines, lines);
}

void GitVersionTest::missingGitIsReportedAtOnce()
{
    if (!GitRepository::available())
        QSKIP(needsRealGit);
    const QTemporaryDir root;
    // Built while the real git can still be found. Its tag would yield 2.3.4 if the query reached
    // a git after all.
    GitRepository repository(root.filePath(QStringLiteral("source")));
    repository.commitFile(QStringLiteral("KORPA.pro"), "x\n", QStringLiteral("First"));
    repository.tag(QStringLiteral("2.3.4"));
    const QString emptyFolder = root.filePath(QStringLiteral("no-tools"));
    QVERIFY(QDir().mkdir(emptyFolder));

    CollectingLog log;
    QElapsedTimer clock;
    QString version;
    {
        const SearchPath withoutGit(emptyFolder);
        // Started after the repository is built, so only the query is timed, against the default
        // limit of 30000 ms.
        clock.start();
        version = querySourceVersion(repository.folder(), log);
    }

    QCOMPARE(version, QString());
    QCOMPARE(log.lines, QStringList{timedOutOrFailed});
    // A tool that cannot start must not cost the operator the whole limit.
    QVERIFY2(clock.elapsed() < 30000, "the query waited for its limit");
}

void GitVersionTest::onlyStandardOutputOfDescribeTagsCounts()
{
    const QTemporaryDir root;
    const QString tools = root.filePath(QStringLiteral("tools"));
    const QString source = root.filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(tools) && QDir().mkpath(source));
    // Prints its arguments and working folder framed in white space, with a
    // warning on standard error.
    QVERIFY(!writeFakeGit(tools, "err warning: not a version\\n\n"
                                 "out \\n  \nargs\nout |\npwd\nout \\r\\n\\n\n")
                 .isEmpty());

    CollectingLog log;
    QString version;
    {
        const SearchPath fakeGitOnly(tools);
        version = querySourceVersion(source, log);
    }

    // The tool prints a line break and two blanks, "describe --tags", "|", the folder, then more
    // line breaks. Only the outer white space is dropped, and the warning reaches neither version
    // nor log.
    QCOMPARE(version, QStringLiteral("describe --tags|") + source);
    QCOMPARE(log.lines, QStringList());
}

void GitVersionTest::queryThatOutlastsItsLimitIsStopped()
{
    const QTemporaryDir root;
    const QString tools = root.filePath(QStringLiteral("tools"));
    QVERIFY(QDir().mkpath(tools));
    // Says something, then hangs until killed.
    QVERIFY(!writeFakeGit(tools, "out 9.9.9\\n\nsleep 60000\n").isEmpty());

    CollectingLog log;
    QString version;
    QElapsedTimer clock;
    {
        // The tools folder comes first, so the scripted git is found before an installed one.
        const SearchPath hangingGit(tools + QDir::listSeparator() + QFile::decodeName(qgetenv("PATH")));
        clock.start();
        version = querySourceVersion(root.path(), log, 300);
    }

    // The script prints 9.9.9 before it hangs, but output of a stopped tool must not count as a
    // version.
    QCOMPARE(version, QString());
    QCOMPARE(log.lines, QStringList{timedOutOrFailed});
    QVERIFY2(clock.elapsed() < 30000, "the hanging tool was waited for instead of stopped");
}

void GitVersionTest::versionMustFitInAFileName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("usable");

    QTest::newRow("plain tag") << QStringLiteral("2.3.4") << true;
    QTest::newRow("described commit") << QStringLiteral("2.3.4-5-g1a2b3c4") << true;
    // Blanks are refused only at the ends, as the last two rows show.
    QTest::newRow("Chinese and blanks inside") << QStringLiteral("2.3 测试版") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("a folder in the tag") << QStringLiteral("release/7") << false;
    // Characters Windows does not allow in file names, one row for each, named after the
    // character.
    for (const char *character : {"\\", ":", "*", "?", "\"", "<", ">", "|"})
        QTest::newRow(character) << QStringLiteral("2.3%14").arg(QLatin1String(character)) << false;
    QTest::newRow("a line break") << QStringLiteral("2.3\n4") << false;
    QTest::newRow("a tab") << QStringLiteral("2.3\t4") << false;
    QTest::newRow("leading blank") << QStringLiteral(" 2.3.4") << false;
    QTest::newRow("trailing blank") << QStringLiteral("2.3.4 ") << false;
}

void GitVersionTest::versionMustFitInAFileName()
{
    QFETCH(QString, version);
    QFETCH(bool, usable);

    QCOMPARE(isUsableInFileName(version), usable);
}

// Provides an event loop without needing a display. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(GitVersionTest)
#include "tst_gitversion.moc"
