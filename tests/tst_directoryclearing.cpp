/*
 * Checks that emptyDirectory removes what a folder holds, leaves the folder itself standing and
 * reports truthfully what stayed behind. The tests build a small tree below a temporary folder,
 * empty it once and compare the remaining entries with an expected list. The ClearingReport is
 * checked beside the disk: complete() when nothing unwanted is left, entriesLeft when something
 * refused to go. Files that have to survive carry a known text and are read back. Tests that need
 * an immutable file or a mount skip themselves where the machine cannot provide one.
 */
#include "fsutil/DirectoryClearing.h"
#include "support/FileTree.h"
#include "support/ImmutableFile.h"
#include "support/Links.h"
#include "support/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using FileTree::entries;
using FileTree::pathPastTheOldWindowsLimit;
using FileTree::readFile;
using FileTree::writeFile;

class DirectoryClearingTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyingRemovesEverythingInsideAndKeepsTheFolder();
    void emptyingAMissingFolderDoesNotCreateIt();
    void entryThatRefusesRemovalKeepsTheFoldersAboveIt();
    void readOnlyEntriesInsideAreRemoved();
    void emptyingKeepsFilesBehindALink_data();
    void emptyingKeepsFilesBehindALink();
    void pathsPastTheOldWindowsLimitAreEmptied();
    void emptyingLeavesWhatIsMountedInside_data();
    void emptyingLeavesWhatIsMountedInside();
    void keptEntryAtTheTopStaysAndCountsAsEmptied();
};

void DirectoryClearingTest::emptyingRemovesEverythingInsideAndKeepsTheFolder()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    writeFile(folder, "top.txt");
    writeFile(folder, ".hidden");
    writeFile(folder, ".hiddenFolder/inner/.deep");
    writeFile(folder, "a/b/c/d.txt");
    QVERIFY(QDir().mkpath(folder + "/empty"));
    // The link's target does not exist. QFileInfo::exists follows links and would answer no here,
    // so an emptying that relied on it would leave the link behind.
    QVERIFY(!qtLink(folder + "/gone", folder + "/dangling").isEmpty());
#ifdef Q_OS_UNIX
    // A system entry in Qt's sense, neither file nor folder.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/a/pipe").constData(), 0600), 0);
#endif

    const ClearingReport report = emptyDirectory(folder);

    // The folder sits one level below the temporary one, so its own removal would show here.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(entries(folder), QStringList());
    QVERIFY(report.complete());
}

void DirectoryClearingTest::emptyingAMissingFolderDoesNotCreateIt()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/missing";

    // A folder that is not there has nothing left in it, so the report counts as complete and not
    // as a failure.
    QVERIFY(emptyDirectory(folder).complete());

    QVERIFY(!QFileInfo::exists(folder));
}

void DirectoryClearingTest::entryThatRefusesRemovalKeepsTheFoldersAboveIt()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    writeFile(folder, "a/b/locked.dll");
    writeFile(folder, "a/b/other.dll");
    writeFile(folder, "a/sibling.dll");
    writeFile(folder, "c/d.dll");
    writeFile(folder, "top.dll");

    // Permission bits do not stop root, who runs these tests in CI.
    const ImmutableFile locked(folder + "/a/b/locked.dll");
    if (!locked.isSet())
        QSKIP("this file system or user cannot mark a file immutable");

    const ClearingReport report = emptyDirectory(folder);

    // One refusal does not end the work: other.dll beside the locked file, sibling.dll above it
    // and the whole of c/ are gone.
    QCOMPARE(entries(folder), QStringList({"a/", "a/b/", "a/b/locked.dll"}));
    // The file and both folders that hold it are still there.
    QCOMPARE(report.entriesLeft, 3);
    QVERIFY(!report.complete());
}

void DirectoryClearingTest::readOnlyEntriesInsideAreRemoved()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    writeFile(folder, "old/Starlingcraft.exe", "last build");
    writeFile(folder, "locked-folder/inner.txt");
    writeFile(folder, "top.xml");
    // No write bit at all. On Unix, removing a file depends on the folder that holds it, so for an
    // ordinary user locked-folder is the hard case: inner.txt cannot go until the folder is
    // writable again.
    const QFile::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    QVERIFY(QFile::setPermissions(folder + "/old/Starlingcraft.exe", readOnly));
    QVERIFY(QFile::setPermissions(folder + "/top.xml", readOnly));
    QVERIFY(QFile::setPermissions(folder + "/locked-folder",
                                  readOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser));

    const ClearingReport report = emptyDirectory(folder);

    QCOMPARE(entries(folder), QStringList());
    QVERIFY(report.complete());
}

void DirectoryClearingTest::emptyingKeepsFilesBehindALink_data()
{
    QTest::addColumn<QString>("linkedPath");

    QTest::newRow("link to a folder") << QString("outside");
    QTest::newRow("link to a file") << QString("outside/keep.txt");
    // An empty path makes the link lead to the temporary folder, which holds staging itself.
    // Following it would delete the outside files and come back to the folder being emptied.
    QTest::newRow("link to the folder's parent") << QString();
}

void DirectoryClearingTest::emptyingKeepsFilesBehindALink()
{
    QFETCH(QString, linkedPath);

    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    writeFile(temp.path(), "outside/keep.txt", "mine");
    writeFile(temp.path(), "outside/sub/deep.txt", "mine");
    writeFile(folder, "own.txt");
    QVERIFY(QDir().mkpath(folder + "/nested"));
    const QString linkTarget = linkedPath.isEmpty() ? temp.path() : temp.path() + "/" + linkedPath;
    // A shortcut on Windows, which must never be followed either.
    QVERIFY(!qtLink(linkTarget, folder + "/nested/link").isEmpty());

    emptyDirectory(folder);

    // The link itself has to go, together with nested/; the files it leads to are checked next.
    QCOMPARE(entries(folder), QStringList());
    QCOMPARE(readFile(temp.path() + "/outside/keep.txt"), QByteArray("mine"));
    QCOMPARE(readFile(temp.path() + "/outside/sub/deep.txt"), QByteArray("mine"));
}

void DirectoryClearingTest::pathsPastTheOldWindowsLimitAreEmptied()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    const QString relative = pathPastTheOldWindowsLimit();
    writeFile(folder, relative);
    writeFile(folder, relative + ".old");
    // Guards the fixture: with a shorter path the test would pass without trying what it is for.
    QVERIFY(QString(folder + "/" + relative).size() > 260);
    // A read-only mark on the deepest file as well: the second try of its
    // removal goes through the long path too.
    QVERIFY(QFile::setPermissions(folder + "/" + relative + ".old", QFileDevice::ReadOwner | QFileDevice::ReadUser));

    const ClearingReport report = emptyDirectory(folder);

    QCOMPARE(entries(folder), QStringList());
    QVERIFY(report.complete());
}

enum class MountKind { Bind, Tmpfs };
// Lets the enum travel through a QTest column as a QVariant. It has to stand outside any function,
// after the enum and before its first use in addColumn.
Q_DECLARE_METATYPE(MountKind)

void DirectoryClearingTest::emptyingLeavesWhatIsMountedInside_data()
{
    QTest::addColumn<MountKind>("kind");
    QTest::newRow("another file system") << MountKind::Tmpfs;
    QTest::newRow("a second name of a folder elsewhere") << MountKind::Bind;
}

// What is mounted in the folder belongs to someone else: it stays whole, and
// the emptying says it is not complete.
void DirectoryClearingTest::emptyingLeavesWhatIsMountedInside()
{
    QFETCH(MountKind, kind);
    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    const QString elsewhere = temp.path() + "/sources";
    writeFile(folder, "old.txt");
    writeFile(elsewhere, "KORPA.pro", "project");
    // The mount point has to exist before something can be mounted on it.
    QVERIFY(QDir().mkpath(folder + "/deep/mounted"));
    QString why;
    // A null pointer means the mount could not be made, and the text in why becomes the skip
    // message. Declared after temp, the mount object is destroyed before the temporary folder is
    // removed.
    const std::unique_ptr<TestMount> mount = kind == MountKind::Bind
        ? TestMount::bind(elsewhere, folder + "/deep/mounted", why)
        : TestMount::tmpfs(folder + "/deep/mounted", 64, why);
    if (!mount)
        QSKIP(qPrintable(why));
    // A tmpfs starts empty and hides what lay below it, so its file is written after mounting. The
    // bind mount already shows the file from elsewhere.
    if (kind == MountKind::Tmpfs)
        writeFile(folder + "/deep/mounted", "KORPA.pro", "project");

    const ClearingReport report = emptyDirectory(folder);

    QCOMPARE(report.entriesLeft, 2);  // the mounted folder, and deep/ above it
    QCOMPARE(readFile(folder + "/deep/mounted/KORPA.pro"), QByteArray("project"));
    // The mount does not keep ordinary entries beside it from being removed.
    QVERIFY(!QFileInfo::exists(folder + "/old.txt"));
}

void DirectoryClearingTest::keptEntryAtTheTopStaysAndCountsAsEmptied()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/staging";
    writeFile(folder, ".lock", "held");
    // The same name one level down is no exception: the kept name counts at the top of the folder,
    // and sub/ goes with everything in it.
    writeFile(folder, "sub/.lock");
    writeFile(folder, "old.txt");

    const ClearingReport report = emptyDirectory(folder, ".lock");

    // The kept entry is not counted as left over, unlike one that refused removal.
    QVERIFY(report.complete());
    QCOMPARE(entries(folder), QStringList{".lock"});
    QCOMPARE(readFile(folder + "/.lock"), QByteArray("held"));
}

QTEST_GUILESS_MAIN(DirectoryClearingTest)
#include "tst_directoryclearing.moc"
