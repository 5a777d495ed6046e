/*
 * Checks how folder trees and single files are copied, on real files in temporary folders. A
 * typical test writes a source tree, runs copyDirectoryTree with a CollectingLog and compares the
 * log lines, the entries of the target and the CopyReport. A log line ends in 1 for a file that
 * was copied and in 0 for one that was not. Two optional callbacks let a test watch or end the
 * copy: one runs at each folder, the other answers whether to stop. Separate tests cover
 * copyFileNoReplace and the copy started through MainWindow.
 */
#include "app/MainWindow.h"
#include "fsutil/DirectoryCopy.h"
#include "fsutil/FileCopy.h"
#include "support/WindowWork.h"
#include "support/CollectingLog.h"
#include "support/FileTree.h"
#include "support/ImmutableFile.h"
#include "support/Links.h"
#include "tools/LogConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <functional>

using FileTree::entries;
using FileTree::pathPastTheOldWindowsLimit;
using FileTree::readFile;
using FileTree::writeFile;

namespace {

// The skip message shared by the two tests that link folders. They show it when their first link
// cannot be made.
const char *const cannotLinkFolders =
    "links to folders cannot be made here (wine has none; Windows needs developer mode)";

// A type of its own, so that the catch blocks below take this exception and let any other one fail
// the test.
struct RunawayCopy
{
};

// Stands in for the event processing and stops a copy that visits far more
// folders than the fixture holds, so that a copy without end fails at once
// instead of running into the test timeout.
std::function<void()> stopAfterFolders(int limit)
{
    // The counter lives inside the lambda, which is why it is mutable. With a limit of 100 the
    // 101st folder throws, and the exception has to pass through the copy to reach the test.
    return [limit, visited = 0]() mutable {
        if (++visited > limit)
            throw RunawayCopy();
    };
}

// The folder part of a relative file path.
QString folderOf(const QString &relativeFile)
{
    // "sub/app.dll" gives "sub". Without a slash lastIndexOf returns -1, and left(-1) gives back
    // the whole text, so the argument needs a folder part.
    return relativeFile.left(relativeFile.lastIndexOf('/'));
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. The slots share no members:
// each one makes its own temporary folder, and what it needs to compare lives in local variables.
class DirectoryCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void copyStoppedBetweenPiecesLeavesNoPartialTarget();
    void copiesFilesInNameOrderBeforeEnteringSubFolders();
    void patternsSelectFilesButNeverFolders_data();
    void patternsSelectFilesButNeverFolders();
    void overwriteDecidesAboutExistingFiles_data();
    void overwriteDecidesAboutExistingFiles();
    void missingSourceCreatesAndLogsNothing();
    void targetThatIsAFileReceivesNothing();
    void reportCountsWhatWasCopiedAndWhatFailed();
    void failedWritesAreNamedBelowTheSource_data();
    void failedWritesAreNamedBelowTheSource();
    void copyEndsAtTheNextFolderOnceAskedToStop();
    void permissionsTravelWithTheFile();
    void shortcutsAreCopiedAsTheFilesTheyAre_data();
    void shortcutsAreCopiedAsTheFilesTheyAre();
    void linkLoopsAreCutWhileOtherLinksAreFollowed();
    void targetInsideTheSourceIsNotCopiedIntoItself_data();
    void targetInsideTheSourceIsNotCopiedIntoItself();
    void windowCopyWithoutLastArgumentKeepsExistingFilesAndLogsToConsole();
    void pathsPastTheOldWindowsLimitAreCopied();
};

void DirectoryCopyTest::copiesFilesInNameOrderBeforeEnteringSubFolders()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    // Neither out nor T exists yet, so the copy has to make the whole path.
    const QString target = temp.path() + "/T/out/new";
    writeFile(source, "b.dll");
    writeFile(source, "A.dll");
    writeFile(source, "z/c.dll");
    writeFile(source, "Y/d.dat");

    // What the target held each time the copy let events run: once per
    // folder, before that folder's own work.
    QList<QStringList> targetAtEachFolder;
    CollectingLog log;
    copyDirectoryTree(source, target, {"*.dll"}, false, log,
                      [&] { targetAtEachFolder.append(entries(target)); });

    // Names are ordered without regard to case, and both top files come before z/c.dll. Y/d.dat
    // does not match the pattern and leaves no line at all.
    QCOMPARE(log.lines, QStringList({"copy " + source + "/A.dll 1",
                                     "copy " + source + "/b.dll 1",
                                     "copy " + source + "/z/c.dll 1"}));
    // Y/ is created although nothing in it matched. This list sorts capitals first, unlike the
    // copy, so Y/ stands before b.dll.
    QCOMPARE(entries(target), QStringList({"A.dll", "Y/", "b.dll", "z/", "z/c.dll"}));
    // Three rounds: before the top folder the target is empty, before Y it has the two top files,
    // and before z it also has Y/. A folder is thus announced before it is created.
    QCOMPARE(targetAtEachFolder, QList<QStringList>({{}, {"A.dll", "b.dll"}, {"A.dll", "Y/", "b.dll"}}));
}

void DirectoryCopyTest::patternsSelectFilesButNeverFolders_data()
{
    QTest::addColumn<QStringList>("sourceFiles");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("targetEntries");

    QTest::newRow("letter case ignored")
        << QStringList{"X.DLL", "a.dll", "b.txt"} << QStringList{"*.dll"} << QStringList{"X.DLL", "a.dll"};
    // The pattern is taken literally, unlike the old DOS habit of reading *.* as every file, so
    // README stays behind.
    QTest::newRow("star dot star needs a dot")
        << QStringList{"README", "a.txt"} << QStringList{"*.*"} << QStringList{"a.txt"};
    QTest::newRow("any of several patterns")
        << QStringList{"a.dll", "b.exe", "c.pdb"} << QStringList{"*.dll", "*.exe"}
        << QStringList{"a.dll", "b.exe"};
    // The question mark stands for exactly one character: lib1.so fits and lib12.so does not. The
    // set [ab] also takes B2.txt because case is ignored, while c3.txt is outside it.
    QTest::newRow("question mark and character set")
        << QStringList{"lib1.so", "lib12.so", "a1.txt", "B2.txt", "c3.txt"}
        << QStringList{"lib?.so", "[ab]*.txt"} << QStringList{"B2.txt", "a1.txt", "lib1.so"};
    QTest::newRow("empty list takes every visible file")
        << QStringList{"README", "a.txt", ".hidden"} << QStringList{} << QStringList{"README", "a.txt"};
    // The files in .git and sub/.cache match *.dll by name, so it is the hidden folder above them
    // that keeps them out.
    QTest::newRow("hidden files and folders stay behind")
        << QStringList{"visible.dll", ".hidden.dll", ".git/config.dll", "sub/.cache/x.dll", "sub/y.dll"}
        << QStringList{"*.dll"} << QStringList{"sub/", "sub/y.dll", "visible.dll"};
    // The pattern is applied to files alone: plugins.dll/ is entered as a folder, and inside it
    // inner.dll matches while inner.txt does not.
    QTest::newRow("folder named like a match is entered, not copied")
        << QStringList{"plugins.dll/inner.dll", "plugins.dll/inner.txt"} << QStringList{"*.dll"}
        << QStringList{"plugins.dll/", "plugins.dll/inner.dll"};
}

void DirectoryCopyTest::patternsSelectFilesButNeverFolders()
{
    QFETCH(QStringList, sourceFiles);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, targetEntries);

    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    for (const QString &file : sourceFiles)
        writeFile(source, file);

    CollectingLog log;
    copyDirectoryTree(source, temp.path() + "/T", patterns, false, log);

    QCOMPARE(entries(temp.path() + "/T"), targetEntries);
    // The target starts out missing, so no file can be in the way and each logged copy has to
    // succeed. qAsConst keeps the loop from detaching the list.
    for (const QString &line : qAsConst(log.lines))
        QVERIFY2(line.endsWith(" 1"), qPrintable(line));
}

void DirectoryCopyTest::overwriteDecidesAboutExistingFiles_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("targetReadOnly");  // as an earlier copy of a read-only source leaves it
    QTest::addColumn<QString>("folder");       // of the file, below source and target
    QTest::addColumn<QByteArray>("targetContent");
    // The digit that ends the log line: 1 for a replaced file, 0 for one that was kept.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("replaced") << true << false << "sub" << QByteArray("new") << "1";
    QTest::newRow("kept") << false << false << "sub" << QByteArray("old") << "0";
    // Windows refuses to remove a read-only file; the copy is the tool's own.
    QTest::newRow("read-only, replaced") << true << true << "sub" << QByteArray("new") << "1";
    QTest::newRow("read-only, kept") << false << true << "sub" << QByteArray("old") << "0";
    QTest::newRow("read-only past the old Windows limit, replaced")
        << true << true << folderOf(pathPastTheOldWindowsLimit()) << QByteArray("new") << "1";
}

void DirectoryCopyTest::overwriteDecidesAboutExistingFiles()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, targetReadOnly);
    QFETCH(QString, folder);
    QFETCH(QByteArray, targetContent);
    QFETCH(QString, outcome);

    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    const QString file = folder + "/app.dll";
    writeFile(source, file, "new");
    writeFile(target, file, "old");
    // This file matches the pattern but has no counterpart in the source. It has to survive in
    // both modes, since overwriting replaces files and does not mirror the folder.
    writeFile(target, folder + "/unrelated.dll", "mine");
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    // Set after the files are written, because a read-only file could not be filled any more by an
    // ordinary user.
    if (targetReadOnly)
        QVERIFY(QFile::setPermissions(target + "/" + file, readOnly));

    CollectingLog log;
    copyDirectoryTree(source, target, {"*.dll"}, overwrite, log);

    // Exactly one line: the unrelated file in the target is not mentioned.
    QCOMPARE(log.lines, QStringList({"copy " + source + "/" + file + " " + outcome}));
    QCOMPARE(readFile(target + "/" + file), targetContent);
    QCOMPARE(readFile(target + "/" + folder + "/unrelated.dll"), QByteArray("mine"));
    // A kept read-only file would otherwise outlive the temporary folder on Windows.
    QFile::setPermissions(target + "/" + file, readOnly | QFile::WriteOwner | QFile::WriteUser);
}

void DirectoryCopyTest::missingSourceCreatesAndLogsNothing()
{
    QTemporaryDir temp;
    const QString target = temp.path() + "/T";

    int eventRounds = 0;
    CollectingLog log;
    const CopyReport report =
        copyDirectoryTree(temp.path() + "/missing", target, {}, true, log, [&] { ++eventRounds; });

    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(log.lines.isEmpty());
    QVERIFY(!report.sourceFound);
    QVERIFY(!report.targetReady);
    // Events are let run once even for a source that is not there, so the callback comes before
    // the check of the source.
    QCOMPARE(eventRounds, 1);
}

void DirectoryCopyTest::targetThatIsAFileReceivesNothing()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    writeFile(source, "a.dll");
    writeFile(source, "sub/b.dll");
    // The file takes the very name the target folder needs.
    writeFile(temp.path(), "T", "a file");

    CollectingLog log;
    const CopyReport report = copyDirectoryTree(source, target, {}, true, log);

    // Once the target itself cannot be made, nothing below it is tried, so sub/b.dll leaves no
    // line either.
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(readFile(target), QByteArray("a file"));
    // The two flags tell the cases apart: here the source is there and the target is not ready,
    // while a missing source leaves both false.
    QVERIFY(report.sourceFound);
    QVERIFY(!report.targetReady);
    QCOMPARE(report.filesCopied, 0);
}

void DirectoryCopyTest::reportCountsWhatWasCopiedAndWhatFailed()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    writeFile(source, "a.dll");
    writeFile(source, "b.dll", "new");
    writeFile(source, "blocked/x.dll");
    writeFile(source, "open/y.dll");
    writeFile(target, "b.dll", "old");
    // A file where a folder has to go: that branch is skipped, its sibling is not.
    writeFile(target, "blocked", "a file");

    CollectingLog log;
    const CopyReport report = copyDirectoryTree(source, target, {"*.dll"}, false, log);

    // blocked/x.dll has no line because its folder could not be made and its files were not tried.
    // The line for open/y.dll shows that the copy went on.
    QCOMPARE(log.lines, QStringList({"copy " + source + "/a.dll 1",
                                     "copy " + source + "/b.dll 0",
                                     "copy " + source + "/open/y.dll 1"}));
    QVERIFY(report.sourceFound);
    QVERIFY(report.targetReady);
    QCOMPARE(report.filesCopied, 2);
    // This is the kept b.dll. The count takes in each file that was tried and not copied, while
    // the failures list below names just those that are a real loss, so the two need not agree in
    // length.
    QCOMPARE(report.filesFailed, 1);
    QCOMPARE(report.foldersSkipped, 1);
    // The kept b.dll is no failure; the folder that could not be made is.
    QCOMPARE(report.failures, QStringList({"blocked/"}));
}

void DirectoryCopyTest::failedWritesAreNamedBelowTheSource_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("keeping existing files") << false;
    QTest::newRow("overwriting") << true;
}

void DirectoryCopyTest::failedWritesAreNamedBelowTheSource()
{
    QFETCH(bool, overwrite);

    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    writeFile(source, "a.dll");
    writeFile(source, "locked/z.dll");
    writeFile(source, "locked/kept.dll", "new");
    // The old file has to be in place before the folder is marked, because nothing can be added to
    // it afterwards.
    writeFile(target, "locked/kept.dll", "old");
    // Nothing can be written into the folder, not even by root.
    const ImmutableFile lockedFolder(target + "/locked");
    if (!lockedFolder.isSet())
        QSKIP("this file system or user cannot mark a folder immutable");

    CollectingLog log;
    const CopyReport report = copyDirectoryTree(source, target, {"*.dll"}, overwrite, log);

    // Overwriting must not cost the old file when the new one cannot take its place.
    QCOMPARE(readFile(target + "/locked/kept.dll"), QByteArray("old"));
    QCOMPARE(report.filesCopied, 1);
    // The count is 2 in both rows, for kept.dll and z.dll. The mode decides whether kept.dll also
    // appears in the failures: without overwriting, keeping it is the wanted outcome.
    QCOMPARE(report.filesFailed, 2);
    // Overwriting, a file that is still the old one did not arrive either.
    QCOMPARE(report.failures,
             overwrite ? QStringList({"locked/kept.dll", "locked/z.dll"}) : QStringList({"locked/z.dll"}));
}

void DirectoryCopyTest::copyEndsAtTheNextFolderOnceAskedToStop()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    writeFile(source, "top.dll");
    writeFile(source, "a/first.dll");
    writeFile(source, "b/second.dll");

    CollectingLog log;
    int foldersAnnounced = 0;
    // The first callback counts folders and the second reads that count. At the top folder it is 1
    // and the copy goes on; at a/ it is 2 and the copy stops before that folder is made.
    const CopyReport report = copyDirectoryTree(
        source, target, {}, false, log, [&] { ++foldersAnnounced; }, [&] { return foldersAnnounced >= 2; });

    QCOMPARE(log.lines, QStringList({"copy " + source + "/top.dll 1"}));
    QVERIFY(report.stopped);
    // The folder b/ is not announced any more, so the stop ends the whole walk and not just the
    // branch of a/.
    QCOMPARE(foldersAnnounced, 2);
    QVERIFY(!QFileInfo::exists(target + "/a"));
}

void DirectoryCopyTest::permissionsTravelWithTheFile()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    writeFile(source, "tool.sh", "#!/bin/sh\n");
    writeFile(source, "readonly.txt", "keep");
    // Group write is included because a common umask takes it away from new files. A copy that
    // relied on the mode of a newly created file would then differ from the source.
    const QFile::Permissions executable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup;
    // On Windows this is the read-only attribute; the execute bits there
    // follow from the name, so only what the system kept is compared.
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(source + "/tool.sh", executable));
    QVERIFY(QFile::setPermissions(source + "/readonly.txt", readOnly));
    // Drops the three User bits, which describe the access of whoever runs the test and not a mode
    // stored with the file. Owner, group and other bits remain.
    const auto userBits = [](QFile::Permissions p) { return p & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser); };
    const QFile::Permissions keptForTool = userBits(QFile::permissions(source + "/tool.sh"));
    const QFile::Permissions keptForReadOnly = userBits(QFile::permissions(source + "/readonly.txt"));
    // A precondition: if the source were still writable, the comparison further down would prove
    // nothing about read-only files.
    QVERIFY(!(keptForReadOnly & QFile::WriteOwner));
#ifdef Q_OS_UNIX
    QCOMPARE(keptForTool, executable);
#endif

    CollectingLog log;
    copyDirectoryTree(source, temp.path() + "/T", {}, false, log);

    QCOMPARE(userBits(QFile::permissions(temp.path() + "/T/tool.sh")), keptForTool);
    QCOMPARE(userBits(QFile::permissions(temp.path() + "/T/readonly.txt")), keptForReadOnly);
    // The content has to arrive although the copy ends up read-only, so the permissions must not
    // get in the way of writing it.
    QCOMPARE(readFile(temp.path() + "/T/readonly.txt"), QByteArray("keep"));
    // The read-only copy would otherwise outlive the temporary folder on Windows.
    QFile::setPermissions(temp.path() + "/T/readonly.txt", executable);
    // The source file needs the same treatment, since it lies in the temporary folder too.
    QFile::setPermissions(source + "/readonly.txt", executable);
}

void DirectoryCopyTest::shortcutsAreCopiedAsTheFilesTheyAre_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("copied");

    QTest::newRow("every file") << QStringList() << QStringList{"a.dll", "toFile.lnk", "toFolder.lnk"};
    // With *.dll neither shortcut is taken, although toFile.lnk leads to a .dll: the shortcut's
    // own name is what the pattern sees.
    QTest::newRow("patterns apply to shortcuts too") << QStringList{"*.dll"} << QStringList{"a.dll"};
    QTest::newRow("a pattern for shortcuts") << QStringList{"*.lnk"} << QStringList{"toFile.lnk", "toFolder.lnk"};
}

void DirectoryCopyTest::shortcutsAreCopiedAsTheFilesTheyAre()
{
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, copied);

    // A shortcut on the desktop of a build machine may point anywhere, a
    // whole drive included: copying what it points to would fill the
    // payload with someone else's files.
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString elsewhere = temp.path() + "/elsewhere";
    writeFile(source, "a.dll");
    writeFile(elsewhere, "big.dll", "not ours");
    QVERIFY(makeShortcut(elsewhere, source + "/toFolder.lnk"));
    QVERIFY(makeShortcut(elsewhere + "/big.dll", source + "/toFile.lnk"));

    CollectingLog log;
    const CopyReport report = copyDirectoryTree(source, temp.path() + "/T", patterns, false, log);

    // big.dll must not appear, and toFolder.lnk has to be a plain entry without a slash, not a
    // folder filled from elsewhere.
    QCOMPARE(entries(temp.path() + "/T"), copied);
    QCOMPARE(report.filesCopied, copied.size());
    // The bytes are compared with the shortcut file itself, so a copy of what it points to would
    // fail here.
    for (const QString &name : copied)
        QCOMPARE(readFile(temp.path() + "/T/" + name), readFile(source + "/" + name));
}

void DirectoryCopyTest::linkLoopsAreCutWhileOtherLinksAreFollowed()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString outside = temp.path() + "/O";
    writeFile(source, "a.dll");
    writeFile(source, "p/b.dll");
    writeFile(source, "q/c.dll");
    writeFile(outside, "o.dll");
    // The first link shows whether the system can link folders at all. After it has worked, the
    // remaining links have to work too and are checked with QVERIFY.
    if (!linkFolder(source, source + "/p/toTop"))
        QSKIP(cannotLinkFolders);
    QVERIFY(linkFolder(source + "/p", source + "/p/toSelf"));
    // Two folders that lead into each other.
    QVERIFY(linkFolder(source + "/q", source + "/p/toQ"));
    QVERIFY(linkFolder(source + "/p", source + "/q/toP"));
    QVERIFY(linkFolder(outside, source + "/p/outside"));

    CollectingLog log;
    CopyReport report;
    try {
        // The tree gives far fewer than 100 folders when loops are cut, so reaching the limit
        // means that the copy goes round in circles.
        report = copyDirectoryTree(source, temp.path() + "/T", {}, false, log, stopAfterFolders(100));
    } catch (const RunawayCopy &) {
        QFAIL("the copy kept following links");
    }

    // A link is cut when it leads to a folder the walk is already inside. Below p, toTop and
    // toSelf lead back at once; toQ is followed, but toP inside it would return to p. The folder
    // behind outside is copied twice, at p/outside and q/toP/outside, because being visited
    // earlier on another branch is no reason to cut.
    QCOMPARE(log.lines, QStringList({"copy " + source + "/a.dll 1",
                                     "copy " + source + "/p/b.dll 1",
                                     "copy " + source + "/p/outside/o.dll 1",
                                     "copy " + source + "/p/toQ/c.dll 1",
                                     "copy " + source + "/q/c.dll 1",
                                     "copy " + source + "/q/toP/b.dll 1",
                                     "copy " + source + "/q/toP/outside/o.dll 1"}));
    // A link that was cut leaves no trace in the target, not even an empty folder: there is no
    // p/toTop/ and no p/toSelf/.
    QCOMPARE(entries(temp.path() + "/T"),
             QStringList({"a.dll", "p/", "p/b.dll", "p/outside/", "p/outside/o.dll", "p/toQ/", "p/toQ/c.dll",
                          "q/", "q/c.dll", "q/toP/", "q/toP/b.dll", "q/toP/outside/", "q/toP/outside/o.dll"}));
    // Cutting a loop is not counted as a failure.
    QCOMPARE(report.filesFailed, 0);
}

void DirectoryCopyTest::targetInsideTheSourceIsNotCopiedIntoItself_data()
{
    QTest::addColumn<bool>("throughALink");

    QTest::newRow("plain path") << false;
    QTest::newRow("path through a link to the source") << true;
}

void DirectoryCopyTest::targetInsideTheSourceIsNotCopiedIntoItself()
{
    QFETCH(bool, throughALink);

    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    writeFile(source, "a.dll");
    writeFile(source, "out/old.dll");
    QString targetBase = source;
    // The same target is reached under another name, so comparing the paths as text would not show
    // that it lies inside the source.
    if (throughALink) {
        if (!linkFolder(source, temp.path() + "/L"))
            QSKIP(cannotLinkFolders);
        targetBase = temp.path() + "/L";
    }

    CollectingLog log;
    CopyReport report;
    try {
        // The target out/repo is created inside out, a folder the copy still has to enter, so the
        // walk meets its own output.
        report = copyDirectoryTree(source, targetBase + "/out/repo", {}, false, log, stopAfterFolders(100));
    } catch (const RunawayCopy &) {
        QFAIL("the copy kept descending into its own target");
    }

    QCOMPARE(log.lines, QStringList({"copy " + source + "/a.dll 1", "copy " + source + "/out/old.dll 1"}));
    // The folder out is copied with old.dll, but out/repo/out holds no repo/ of its own: the
    // target is left out when the walk comes across it.
    QCOMPARE(entries(source), QStringList({"a.dll", "out/", "out/old.dll", "out/repo/", "out/repo/a.dll",
                                           "out/repo/out/", "out/repo/out/old.dll"}));
    QCOMPARE(report.filesCopied, 2);
}

void DirectoryCopyTest::windowCopyWithoutLastArgumentKeepsExistingFilesAndLogsToConsole()
{
    QTemporaryDir temp;
    // The window reads settings.ini from the working folder; keep the
    // machine's own out of the test.
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(temp.path()));
    // Declared after temp and before the window, so on leaving, the window goes first, then the
    // working folder is restored, and the temporary folder is removed last. Windows would refuse
    // to remove a folder that is still the current one.
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });

    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    writeFile(source, "a.dll", "new");
    writeFile(source, "b.dll", "new");
    // Just a.dll is already there, so one run shows both a kept file and a new one.
    writeFile(target, "a.dll", "old");

    MainWindow window;
    // Called by name with three arguments, so the call relies on the default of the last
    // parameter. invokeMethod returns false when no method fits the name and types, which QVERIFY
    // turns into a failure.
    QVERIFY(QMetaObject::invokeMethod(&window, "copyDir", Qt::DirectConnection, Q_ARG(QString, source),
                                      Q_ARG(QString, target), Q_ARG(QStringList, QStringList{"*.dll"})));
    // The target and the console may be read once the window's work is done, not right after the
    // call returns.
    waitForWindowWork(window);

    QCOMPARE(readFile(target + "/a.dll"), QByteArray("old"));
    QCOMPARE(readFile(target + "/b.dll"), QByteArray("new"));
    // Found by its object name, so renaming the widget makes this lookup return null, which the
    // next line catches.
    auto *browser = window.findChild<QTextBrowser *>("textBrowser");
    QVERIFY(browser);
    const QStringList consoleLines = LogConsole::attachedTo(browser)->text().split('\n');
    // The last two lines are compared, because the console may hold earlier text from the window's
    // start.
    QCOMPARE(consoleLines.mid(consoleLines.size() - 2),
             QStringList({"copy " + source + "/a.dll 0", "copy " + source + "/b.dll 1"}));
}

void DirectoryCopyTest::pathsPastTheOldWindowsLimitAreCopied()
{
    QTemporaryDir temp;
    const QString source = temp.path() + "/S";
    const QString target = temp.path() + "/T";
    const QString relative = pathPastTheOldWindowsLimit();
    writeFile(source, relative, "plug-in");
    // Makes sure that the target path really passes 260 characters on this machine, since the
    // length of the temporary folder's name varies.
    QVERIFY(QString(target + "/" + relative).size() > 260);

    CollectingLog log;
    const CopyReport report = copyDirectoryTree(source, target, {"*.dll"}, false, log);

    QCOMPARE(log.lines, QStringList({"copy " + source + "/" + relative + " 1"}));
    QCOMPARE(report.filesCopied, 1);
    QCOMPARE(readFile(target + "/" + relative), QByteArray("plug-in"));
}

void DirectoryCopyTest::copyStoppedBetweenPiecesLeavesNoPartialTarget()
{
    QTemporaryDir temp;
    const QString source = temp.filePath(QStringLiteral("big.bin"));
    const QString target = temp.filePath(QStringLiteral("copy.bin"));
    {
        // Several pieces' worth, so that the stop falls inside the file.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'x');
        // Writes 40 MiB. The braces close the file before the copy starts, so the buffered rest is
        // on disk when the source is read.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
    }
    int asked = 0;
    bool targetStarted = false;
    // The first question is answered with no and the second with yes, so the copy gets past its
    // start and is then stopped. On the way targetStarted remembers whether the target was seen;
    // once true it stays true.
    const auto stopAfterFirstPiece = [&] {
        ++asked;
        targetStarted = targetStarted || QFileInfo::exists(target);
        return asked > 1;
    };

    QCOMPARE(copyFileNoReplace(source, target, stopAfterFirstPiece), FileCopyResult::Stopped);

    // Without this check the test would also pass if the copy had stopped before creating the
    // target, and the removal would not have been tried.
    QVERIFY2(targetStarted, "the stop did not fall inside the file");
    QVERIFY(!QFileInfo::exists(target));
    // A stop cleans up the target and leaves the source at its full 41943040 bytes.
    QCOMPARE(QFileInfo(source).size(), qint64(40 * 1024 * 1024));
}

// The full application object is needed here because one test creates a MainWindow, which cannot
// exist without it.
QTEST_MAIN(DirectoryCopyTest)
#include "tst_directorycopy.moc"
