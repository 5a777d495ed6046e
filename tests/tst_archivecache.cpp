// What decides whether a part of a package is compressed again: how files
// are shared out into parts, the keys of what a part holds, and the cache of
// archives that earlier runs made, with its damaged entries, its size and
// its readers and writers at the same moment.

#include "packaging/ArchiveCache.h"
#include "packaging/ComponentKeyFile.h"
#include "packaging/ContentKey.h"
#include "packaging/PayloadParts.h"
#include "support/FileTimes.h"
#include "support/FileTree.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// A payload's listing: many small files in a few folders and a few large ones.
QVector<WeighedFile> sampleListing()
{
    // The 300 small files, 1000 to 1299 bytes each, come to 344850 bytes together, against
    // 130000000 for the two large ones.
    QVector<WeighedFile> files;
    for (int i = 0; i < 300; ++i)
        files.append({QStringLiteral("folder%1/file%2.dll").arg(i % 7).arg(i), 1000 + i});
    files.append({QStringLiteral("Starlingcraft.exe"), 50000000});
    files.append({QStringLiteral("RuntimeEnv/opencv_world452.dll"), 80000000});
    return files;
}

// Every file's identity made up from its path and a version of its bytes.
FileIdentities identitiesOf(const QVector<WeighedFile> &files, const QString &changedPath = QString())
{
    // No file is read. The changed file gets another digest but keeps its size, so a key can
    // notice it by the digest only. The default changedPath matches no path in the listing, which
    // leaves all identities as they were.
    FileIdentities identities;
    for (const WeighedFile &file : files) {
        const QByteArray bytes = file.path.toUtf8() + (file.path == changedPath ? "changed" : "");
        identities.insert(file.path, {file.bytes, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
                                      QString()});
    }
    return identities;
}

// The content keys of a split's parts, as a set: which part carries which
// number is no matter, the cache finds an archive by its key.
QSet<QByteArray> partKeys(const QVector<WeighedFile> &files, const FileIdentities &identities, int partCount)
{
    // Two parts with equal keys would collapse into one element, so the size of the set also shows
    // whether the keys are distinct.
    QSet<QByteArray> keys;
    for (const PayloadPart &part : stableParts(files, partCount))
        keys.insert(contentKey(part.files, {}, identities));
    return keys;
}

// 64 characters is the length of a SHA-256 digest in hex. The tests pass letters from a to f,
// which are hex digits.
QByteArray keyOf(char c)
{
    return QByteArray(64, c);
}

} // namespace

// Qt Test runs the private slots as tests, and uses a slot ending in _data as the source of rows
// for the test of that name. Tests that touch the disk make a temporary folder of their own, so
// they can run alone or in another order.
class ArchiveCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void oneChangeRedoesOnlyItsOwnPart_data();
    void oneChangeRedoesOnlyItsOwnPart();
    void partsShareTheFilesFairlyWhateverTheirOrder();
    void keyFollowsContentAndWhatShapesTheArchive_data();
    void keyFollowsContentAndWhatShapesTheArchive();
    void storedArchiveIsTakenByteForByte();
    void damagedEntryIsDroppedAndNeverTaken_data();
    void damagedEntryIsDroppedAndNeverTaken();
    void cacheKeepsItsSizeWithTheLeastRecentlyUsedLeavingFirst();
    void proofsStayOnlyWhileAnEntryHoldsTheirArchive();
    void writersAndReadersAtOnceNeverSeeHalfAnEntry();
    void componentKeyFileRefusesWhatIsNotOurs_data();
    void componentKeyFileRefusesWhatIsNotOurs();
};

// Each row touches a single file. Paths for "bytes" and "removed" have to exist in sampleListing,
// which numbers folders by i % 7: file150 is in folder3 and file8 in folder1. folder9 is not in
// the listing, so the added file also brings a new folder.
void ArchiveCacheTest::oneChangeRedoesOnlyItsOwnPart_data()
{
    QTest::addColumn<QString>("change");  // "bytes", "added" or "removed"
    QTest::addColumn<QString>("path");

    QTest::newRow("the executable rebuilt") << QStringLiteral("bytes") << QStringLiteral("Starlingcraft.exe");
    QTest::newRow("a small file changed") << QStringLiteral("bytes") << QStringLiteral("folder3/file150.dll");
    QTest::newRow("a file added") << QStringLiteral("added") << QStringLiteral("folder9/new.dll");
    QTest::newRow("a file removed") << QStringLiteral("removed") << QStringLiteral("folder1/file8.dll");
}

// Splits the listing before and after one change and compares the sets of part keys. If a change
// moved other files between parts, more than one key would be lost.
void ArchiveCacheTest::oneChangeRedoesOnlyItsOwnPart()
{
    QFETCH(QString, change);
    QFETCH(QString, path);

    const QVector<WeighedFile> before = sampleListing();
    QVector<WeighedFile> after = before;
    if (change == QLatin1String("added"))
        after.append({path, 1234});
    if (change == QLatin1String("removed")) {
        // A path missing from the listing would remove nothing here, and the final comparison
        // would then find four common keys instead of three.
        after.erase(std::remove_if(after.begin(), after.end(), [&path](const WeighedFile &f) { return f.path == path; }),
                    after.end());
    }
    const QSet<QByteArray> keysBefore = partKeys(before, identitiesOf(before), 4);
    // Only the "bytes" rows pass a changed path; the other two changes are already in the listing
    // itself.
    const QSet<QByteArray> keysAfter = partKeys(after, identitiesOf(after, change == QLatin1String("bytes") ? path : QString()), 4);

    // Four keys from four parts means that none is missing and no two are alike, which the count
    // of common keys below relies on.
    QCOMPARE(keysBefore.size(), 4);
    QCOMPARE(keysAfter.size(), 4);
    // Three parts keep their keys, and their archives are taken as they are.
    QCOMPARE(QSet<QByteArray>(keysBefore).intersect(keysAfter).size(), 3);
}

void ArchiveCacheTest::partsShareTheFilesFairlyWhateverTheirOrder()
{
    QVector<WeighedFile> files;
    // With a weight of 1 for each file, the number of files in a part is also its weight, so one
    // count checks both.
    for (int i = 0; i < 2000; ++i)
        files.append({QStringLiteral("lib/module%1.dll").arg(i), 1});
    const QVector<PayloadPart> parts = stableParts(files, 4);
    QCOMPARE(parts.size(), 4);
    // An even split would be 500 files a part; 401 to 599 is accepted, since a stable split need
    // not be exact.
    for (const PayloadPart &part : parts)
        QVERIFY2(part.files.size() > 400 && part.files.size() < 600, qPrintable(QString::number(part.files.size())));

    // The same files in the opposite order must give the same parts, in the same sequence and with
    // the same order of files inside each.
    std::reverse(files.begin(), files.end());
    const QVector<PayloadPart> reversed = stableParts(files, 4);
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(reversed.at(i).files, parts.at(i).files);

    // Fewer files than parts: no part is empty.
    const QVector<PayloadPart> few = stableParts(files.mid(0, 2), 8);
    // Two files asked into eight parts may share one part or take one each, so stableParts can
    // return fewer parts than requested.
    QVERIFY(few.size() >= 1 && few.size() <= 2);
    for (const PayloadPart &part : few)
        QVERIFY(!part.files.isEmpty());
}

// Only the first row expects equal keys. The others each change one thing that the archive's bytes
// depend on: content, names, folders, level or archiver.
void ArchiveCacheTest::keyFollowsContentAndWhatShapesTheArchive_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sameKey");

    QTest::newRow("the same files staged again elsewhere, later") << QStringLiteral("restaged") << true;
    QTest::newRow("one byte changed, same size") << QStringLiteral("byte") << false;
    QTest::newRow("a file renamed") << QStringLiteral("renamed") << false;
    QTest::newRow("an empty folder added") << QStringLiteral("folder") << false;
    QTest::newRow("another compression level") << QStringLiteral("level") << false;
    QTest::newRow("another build of the archiver") << QStringLiteral("archiver") << false;
}

// Builds two folders that are alike except for the row's change, then compares their archive keys.
// The content key covers files and folders; archiveKey adds the compression level and the
// archiver's identity to it.
void ArchiveCacheTest::keyFollowsContentAndWhatShapesTheArchive()
{
    QFETCH(QString, change);
    QFETCH(bool, sameKey);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("first"));
    const QString second = folder.filePath(QStringLiteral("second"));
    FileTree::writeFile(first, QStringLiteral("bin/a.dll"), "alpha");
    FileTree::writeFile(first, QStringLiteral("bin/b.dll"), "bravo");
    FileTree::writeFile(folder.path(), QStringLiteral("archivegen"), "one build");
    FileTree::writeFile(folder.path(), QStringLiteral("archivegen-other"), "another build");
    // The pause gives the second folder's files a later modification time, so the "restaged" row
    // shows that times do not enter the key.
    QThread::msleep(20);
    // The renamed file differs in letter case alone, a.dll against A.dll, and "alphA" has the same
    // length as "alpha", so neither change shows in the sizes.
    FileTree::writeFile(second, change == QLatin1String("renamed") ? QStringLiteral("bin/A.dll") : QStringLiteral("bin/a.dll"),
                        change == QLatin1String("byte") ? "alphA" : "alpha");
    FileTree::writeFile(second, QStringLiteral("bin/b.dll"), "bravo");
    const QStringList firstFiles{QStringLiteral("bin/a.dll"), QStringLiteral("bin/b.dll")};
    // Read from the disk instead of repeated from firstFiles, so that the renamed file is listed
    // under its new name.
    const QStringList secondFiles = FileTree::filesBelow(second);
    // The folder is named in the list but not created on disk; contentKey gets the empty folders
    // as names.
    const QStringList secondFolders =
        change == QLatin1String("folder") ? QStringList{QStringLiteral("logs")} : QStringList();

    const std::optional<FileIdentities> firstIds = identifyFiles(first, firstFiles, {});
    const std::optional<FileIdentities> secondIds = identifyFiles(second, secondFiles, {});
    QVERIFY(firstIds && secondIds);
    // The identity comes from a plain text file standing for the program, and the other build
    // differs from it in content and file name.
    const QByteArray archiver = archiverIdentity(folder.filePath(QStringLiteral("archivegen")));
    QCOMPARE(archiver.size(), 64);
    const QByteArray firstKey = archiveKey(contentKey(firstFiles, {}, *firstIds), 5, archiver);
    // Level, archiver and content vary one at a time, since a row sets just one change and the
    // rest falls back to the first key's values.
    const QByteArray secondKey = archiveKey(
        contentKey(secondFiles, secondFolders, *secondIds), change == QLatin1String("level") ? 9 : 5,
        change == QLatin1String("archiver") ? archiverIdentity(folder.filePath(QStringLiteral("archivegen-other")))
                                            : archiver);
    QCOMPARE(firstKey == secondKey, sameKey);

    // A file that cannot be read gives no key at all.
    QVERIFY(!identifyFiles(first, {QStringLiteral("bin/missing.dll")}, {}));
}

// Follows one entry from missing to stored to taken, and checks the cases where store or take must
// leave existing files alone.
void ArchiveCacheTest::storedArchiveIsTakenByteForByte()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ArchiveCache cache(folder.filePath(QStringLiteral("cache")), 1 << 20);
    // The archive has 3145748 bytes, over three times the cache's limit of 1048576, and still has
    // to be stored and taken here; the size tests call trim before they expect entries to leave.
    // The odd length and the different last bytes would show a copy that lost its tail.
    const QByteArray bytes = QByteArray(3 * 1024 * 1024 + 17, 'z') + "end";
    FileTree::writeFile(folder.path(), QStringLiteral("made.7z"), bytes);
    FileTree::writeFile(folder.path(), QStringLiteral("other.7z"), "another run's archive of the same content");
    const QString target = folder.filePath(QStringLiteral("data/payload-1.7z"));
    QDir().mkpath(folder.filePath(QStringLiteral("data")));

    // Missing has to leave no target behind, as the existence of one makes a later take fail.
    QCOMPARE(cache.take(keyOf('a'), target), ArchiveCache::Take::Missing);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(cache.store(keyOf('a'), folder.filePath(QStringLiteral("made.7z"))));
    // One there already stays as it is.
    QVERIFY(cache.store(keyOf('a'), folder.filePath(QStringLiteral("other.7z"))));

    // Both stores returned true, so the content decides which one was kept: it has to be that of
    // the first.
    QCOMPARE(cache.take(keyOf('a'), target), ArchiveCache::Take::Taken);
    QCOMPARE(FileTree::readFile(target), bytes);
    // Nothing is left beside the entries.
    QCOMPARE(QDir(cache.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QString::fromLatin1(keyOf('a'))});
    // A target already there is not written over.
    QCOMPARE(cache.take(keyOf('a'), target), ArchiveCache::Take::Failed);
    QCOMPARE(FileTree::readFile(target), bytes);

    // With no folder to keep entries in, store reports false and take reports Missing.
    const ArchiveCache none(QString(), 1 << 20);
    QVERIFY(!none.store(keyOf('b'), folder.filePath(QStringLiteral("made.7z"))));
    QCOMPARE(none.take(keyOf('b'), folder.filePath(QStringLiteral("data/x.7z"))), ArchiveCache::Take::Missing);
}

void ArchiveCacheTest::damagedEntryIsDroppedAndNeverTaken_data()
{
    QTest::addColumn<QString>("damage");

    QTest::newRow("a byte flipped") << QStringLiteral("flip");
    QTest::newRow("cut short") << QStringLiteral("cut");
    QTest::newRow("archive gone") << QStringLiteral("gone");
    QTest::newRow("digest unreadable") << QStringLiteral("digest");
}

// Damages one stored entry in the row's way and then takes it. The first take has to report
// Damaged and remove the entry, so that the second finds nothing and a new store can succeed.
void ArchiveCacheTest::damagedEntryIsDroppedAndNeverTaken()
{
    QFETCH(QString, damage);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ArchiveCache cache(folder.filePath(QStringLiteral("cache")), 1 << 20);
    FileTree::writeFile(folder.path(), QStringLiteral("made.7z"), QByteArray(5000, 'q'));
    QVERIFY(cache.store(keyOf('c'), folder.filePath(QStringLiteral("made.7z"))));
    const QString archive = cache.entryFolder(keyOf('c')) + QStringLiteral("/archive.7z");
    const QString digest = cache.entryFolder(keyOf('c')) + QStringLiteral("/archive.sha256");
    if (damage == QLatin1String("flip")) {
        QByteArray bytes = FileTree::readFile(archive);
        // Turns one q into Q in the middle and keeps the size at 5000, so a check of the length
        // alone would not notice it.
        bytes[2500] = 'Q';
        QFile::remove(archive);
        FileTree::writeFileAt(archive, bytes);
    } else if (damage == QLatin1String("cut")) {
        // 1000 of the 5000 bytes go, while the recorded digest stays that of the whole archive.
        QVERIFY(QFile::resize(archive, 4000));
    } else if (damage == QLatin1String("gone")) {
        QVERIFY(QFile::remove(archive));
    } else {
        QVERIFY(QFile::remove(digest));
        // Leaves a digest file that exists but holds nothing, while the archive beside it is
        // intact; without a digest to compare with, the entry still counts as damaged.
        FileTree::writeFileAt(digest, "");
    }
    const QString target = folder.filePath(QStringLiteral("payload-1.7z"));

    QCOMPARE(cache.take(keyOf('c'), target), ArchiveCache::Take::Damaged);

    QVERIFY(!QFileInfo::exists(target));
    // The whole entry folder has to be gone, not just the damaged file, or the store further down
    // would find the place occupied.
    QVERIFY(!QFileInfo::exists(cache.entryFolder(keyOf('c'))));
    QCOMPARE(cache.take(keyOf('c'), target), ArchiveCache::Take::Missing);
    // The next archive of that content takes the place.
    QVERIFY(cache.store(keyOf('c'), folder.filePath(QStringLiteral("made.7z"))));
    QCOMPARE(cache.take(keyOf('c'), target), ArchiveCache::Take::Taken);
}

// Three archives of 100 bytes make 300 against a limit of 250, so dropping one is enough. The test
// sets the times of last use by hand and expects b to be the one that leaves.
void ArchiveCacheTest::cacheKeepsItsSizeWithTheLeastRecentlyUsedLeavingFirst()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ArchiveCache cache(folder.filePath(QStringLiteral("cache")), 250);
    FileTree::writeFile(folder.path(), QStringLiteral("made.7z"), QByteArray(100, 'm'));
    const QString made = folder.filePath(QStringLiteral("made.7z"));
    // Stored in the order a, b, c; then a is used again, after c.
    for (const char c : {'a', 'b', 'c'}) {
        QVERIFY(cache.store(keyOf(c), made));
        QFile digest(cache.entryFolder(keyOf(c)) + QStringLiteral("/archive.sha256"));
        // Setting a file time needs an open file, and ReadWrite opens it without emptying it, so
        // the digest stays valid.
        QVERIFY(digest.open(QIODevice::ReadWrite));
        // The modification time of the digest file stands for the last use: a is set to 60 minutes
        // ago, b to 59 and c to 58.
        digest.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 + 60 * (c - 'a')),
                           QFileDevice::FileModificationTime);
    }
    // Taking a has to renew its time. Otherwise a would still be the oldest and would leave
    // instead of b.
    QCOMPARE(cache.take(keyOf('a'), folder.filePath(QStringLiteral("used.7z"))), ArchiveCache::Take::Taken);
    // What a run that died while writing left, long ago, and a moment ago.
    QDir().mkpath(cache.folder() + QStringLiteral("/.incoming-old"));
    QDir().mkpath(cache.folder() + QStringLiteral("/.incoming-now"));
    // Moved two days back, this leftover has to be cleared by trim, while the fresh one stays
    // because a run may still be writing it.
    shiftLastModified(cache.folder() + QStringLiteral("/.incoming-old"), -2 * 24 * 3600);

    cache.trim();

    QCOMPARE(QDir(cache.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral(".incoming-now"), QString::fromLatin1(keyOf('a')),
                          QString::fromLatin1(keyOf('c'))}));
}

// Proofs are filed under the digest of an archive's bytes, entries under a content key. trim has
// to drop an entry that no longer fits and, in the same pass, the proofs whose archive no
// remaining entry holds.
void ArchiveCacheTest::proofsStayOnlyWhileAnEntryHoldsTheirArchive()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Room for one of the two archives.
    const ArchiveCache cache(folder.filePath(QStringLiteral("cache")), 150);
    QMap<char, QByteArray> digests;
    for (const char c : {'x', 'y'}) {
        const QByteArray bytes(100, c);
        FileTree::writeFile(folder.path(), QStringLiteral("%1.7z").arg(c), bytes);
        // The archive of x bytes goes under key a and that of y bytes under key b, so losing entry
        // a must cost x's proof and leave y's.
        QVERIFY(cache.store(keyOf(c == 'x' ? 'a' : 'b'), folder.filePath(QStringLiteral("%1.7z").arg(c))));
        digests.insert(c, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    // a was used long ago, b just now.
    QFile digest(cache.entryFolder(keyOf('a')) + QStringLiteral("/archive.sha256"));
    QVERIFY(digest.open(QIODevice::ReadWrite));
    digest.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
    // Well formed as a digest, but belonging to no stored archive: it is accepted by keepProof and
    // goes at the next trim.
    const QByteArray orphan(64, 'f');
    cache.keepProof(digests['x'], "x's files\n");
    cache.keepProof(digests['y'], "y's files\n");
    cache.keepProof(digests['y'], "y's files, proved again\n");
    cache.keepProof(orphan, "no entry holds this archive\n");
    // Not 64 hex digits, so it must not become a file name; proofOf returns nothing for it further
    // down.
    cache.keepProof("not a digest", "anything");
    const QString proofs = cache.folder() + QStringLiteral("/proofs");
    QDir().mkpath(proofs);
    FileTree::writeFile(proofs, QStringLiteral(".incoming-old"));
    FileTree::writeFile(proofs, QStringLiteral(".incoming-now"));
    shiftLastModified(proofs + QStringLiteral("/.incoming-old"), -2 * 24 * 3600);

    // The first proof of the same bytes stays.
    QCOMPARE(cache.proofOf(digests['y']), QByteArray("y's files\n"));
    QCOMPARE(cache.proofOf(orphan), QByteArray("no entry holds this archive\n"));
    QCOMPARE(cache.proofOf("not a digest"), QByteArray());

    cache.trim();

    // Two archives of 100 bytes exceed the limit of 150, and a is the one with the older time.
    QVERIFY(!QFileInfo::exists(cache.entryFolder(keyOf('a'))));
    QCOMPARE(cache.proofOf(digests['x']), QByteArray());
    QCOMPARE(cache.proofOf(orphan), QByteArray());
    QCOMPARE(cache.proofOf(digests['y']), QByteArray("y's files\n"));
    // Of the files in the proofs folder, only the recent unfinished one and y's proof, named by
    // its digest with .txt, may remain.
    QCOMPARE(QDir(proofs).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral(".incoming-now"), QString::fromLatin1(digests['y']) + QStringLiteral(".txt")}));
    cache.dropProof(digests['y']);
    QCOMPARE(cache.proofOf(digests['y']), QByteArray());
}

void ArchiveCacheTest::writersAndReadersAtOnceNeverSeeHalfAnEntry()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // One GiB is far above the six entries of 2 MiB that can arise, so size plays no part in this
    // test.
    const ArchiveCache cache(folder.filePath(QStringLiteral("cache")), 1LL << 30);
    const QByteArray bytes(2 * 1024 * 1024, 'w');
    FileTree::writeFile(folder.path(), QStringLiteral("made.7z"), bytes);
    const QString made = folder.filePath(QStringLiteral("made.7z"));
    // Counted from both threads and judged after they end, because the QCOMPARE and QVERIFY macros
    // only return from the function they stand in and would not stop the test from inside the
    // lambda.
    std::atomic_int wrong{0};
    std::atomic_int taken{0};
    // Two runs with the same content: each stores what it compressed and
    // takes what it finds, over and over, while the other does the same.
    const auto work = [&](int run) {
        for (int round = 0; round < 40; ++round) {
            // The rounds go through the keys a to f and start again at a in round 6, so both runs
            // keep meeting at the same six entries.
            const QByteArray key = keyOf(char('a' + round % 6));
            // The run and round numbers make each target new, since take fails when its target
            // exists.
            const QString target = folder.filePath(QStringLiteral("run%1-%2.7z").arg(run).arg(round));
            switch (cache.take(key, target)) {
            case ArchiveCache::Take::Taken:
                ++taken;
                if (FileTree::readFile(target) != bytes)
                    ++wrong;
                break;
            case ArchiveCache::Take::Missing:
                // The other run may have stored this key since the take above; store has to report
                // success then too.
                if (!cache.store(key, made))
                    ++wrong;
                break;
            // Damaged or Failed would mean that a reader met an entry that was not complete.
            default:
                ++wrong;
            }
        }
    };
    QThread *other = QThread::create(work, 1);
    other->start();
    // The second run works on the test's own thread, alongside the one just started.
    work(0);
    // The lambda refers to local variables of this function, so the thread has to end before they
    // are read or go away.
    other->wait();
    delete other;

    QCOMPARE(wrong.load(), 0);
    // Guards against a test that passes without a single take: from round 6 on, a run comes back
    // to keys it has seen before.
    QVERIFY(taken.load() > 0);
    // No half entry and nothing written aside remains.
    const QStringList left = QDir(cache.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // One folder for each of the six keys; a name with a leading dot would be a write left
    // unfinished.
    QCOMPARE(left.size(), 6);
    for (const QString &entry : left)
        QVERIFY2(!entry.startsWith(QLatin1Char('.')), qPrintable(entry));
}

// The first two rows are accepted, the rest refused for one flaw each.
void ArchiveCacheTest::componentKeyFileRefusesWhatIsNotOurs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");

    const QByteArray key = "content-sha256=" + keyOf('d') + "\n";
    QTest::newRow("ours") << QByteArray("version=1.0\n" + key + "archives=RuntimeEnv-1.7z,RuntimeEnv-2.7z\n") << true;
    // trimmed removes the line feed that key ends in, so that the full Windows line ending can
    // follow it.
    QTest::newRow("written on Windows") << QByteArray("version=1.0\r\n" + key.trimmed() + "\r\narchives=a.7z\r\n") << true;
    QTest::newRow("no version") << QByteArray(key + "archives=a.7z\n") << false;
    // abc has 3 characters where a SHA-256 digest in hex has 64.
    QTest::newRow("short key") << QByteArray("version=1.0\ncontent-sha256=abc\narchives=a.7z\n") << false;
    // The name climbs out of the component's folder with "../", so it must be refused even though
    // the version and the key are well formed.
    QTest::newRow("an archive outside the component")
        << QByteArray("version=1.0\n" + key + "archives=../Starlingcraft/1.0payload-1.7z\n") << false;
    QTest::newRow("not ours at all") << QByteArray("<Updates/>") << false;
}

// A refused text gives no key at all, and its row ends there. An accepted one is also written back
// and read again.
void ArchiveCacheTest::componentKeyFileRefusesWhatIsNotOurs()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("RuntimeEnv/content-key.txt"));
    FileTree::writeFileAt(path, text);
    const std::optional<ComponentKey> key = readComponentKey(path);
    QCOMPARE(bool(key), read);
    if (!key)
        return;
    // Written back, it reads the same.
    QVERIFY(writeComponentKey(path, *key));
    // The fields are compared and not the bytes of the file, since a text with Windows line
    // endings need not be written back with them.
    const std::optional<ComponentKey> again = readComponentKey(path);
    QVERIFY(again);
    QCOMPARE(again->version, key->version);
    QCOMPARE(again->key, key->key);
    QCOMPARE(again->archives, key->archives);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ArchiveCacheTest)
#include "tst_archivecache.moc"
