// The SHA-256 behind the release record and the upload's checks, and the
// reading of many files at once that the record is made with.

#include "fsutil/FileDigests.h"
#include "fsutil/Sha256.h"
#include "packaging/InstallerChecksums.h"
#include "packaging/ReleaseRecord.h"
#include "support/FileTree.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

namespace {

constexpr int mebibyte = 1024 * 1024;

QByteArray hexOf(const Sha256::Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex();
}

QByteArray expectedSha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray expectedSha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// Contents that differ in every file and every piece of a file.
QByteArray contentOf(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) ^ (i >> 12));
    return bytes;
}

} // namespace

class DigestsTest : public QObject
{
    Q_OBJECT

private slots:
    void sha256GivesTheStandardDigests_data();
    void sha256GivesTheStandardDigests();
    void filesReadAtOnceKeepTheirPlaces_data();
    void filesReadAtOnceKeepTheirPlaces();
    void aStopEndsEveryFileBeingRead_data();
    void aStopEndsEveryFileBeingRead();
    void folderListingKeepsTheWalkOrder();
    void checksumsFileListsEachInstallerWithItsOwnDigest();
};

void DigestsTest::sha256GivesTheStandardDigests_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("piece");  // bytes per call of add; 0: all in one call
    QTest::addColumn<QByteArray>("digest");

    const QByteArray empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const QByteArray twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const QByteArray twoBlocksDigest = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    const QByteArray millionA(1000000, 'a');
    const QByteArray millionADigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

    QTest::newRow("nothing") << QByteArray() << 0 << empty;
    QTest::newRow("abc") << QByteArray("abc") << 0 << abc;
    QTest::newRow("abc a byte at a time") << QByteArray("abc") << 1 << abc;
    QTest::newRow("padding spills into a second block") << twoBlocks << 0 << twoBlocksDigest;
    QTest::newRow("second block split off mid-word") << twoBlocks << 55 << twoBlocksDigest;
    QTest::newRow("a million a") << millionA << 0 << millionADigest;
    QTest::newRow("a million a, pieces of one block") << millionA << 64 << millionADigest;
    QTest::newRow("a million a, pieces across blocks") << millionA << 65 << millionADigest;
    QTest::newRow("a million a, pieces shorter than a block") << millionA << 63 << millionADigest;
    QTest::newRow("a million a, two uneven pieces") << millionA << 999999 << millionADigest;
}

void DigestsTest::sha256GivesTheStandardDigests()
{
    QFETCH(QByteArray, input);
    QFETCH(int, piece);
    QFETCH(QByteArray, digest);

    Sha256 sha256;
    // An empty piece is something a reader at a file's end may hand over.
    sha256.add(input.constData(), 0);
    const int step = piece > 0 ? piece : std::max(input.size(), 1);
    for (int offset = 0; offset < input.size(); offset += step)
        sha256.add(input.constData() + offset, std::size_t(std::min(step, input.size() - offset)));
    QCOMPARE(hexOf(sha256.finish()), digest);
}

void DigestsTest::filesReadAtOnceKeepTheirPlaces_data()
{
    QTest::addColumn<int>("threads");

    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at once") << 2;
    QTest::newRow("more readers than files") << 16;
}

void DigestsTest::filesReadAtOnceKeepTheirPlaces()
{
    QFETCH(int, threads);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The large file first: read in three pieces, it ends after the small
    // ones behind it, which must still keep their places.
    const QVector<int> sizes{2 * 4 * mebibyte + 1, 0, 1, 4 * mebibyte, -1, 4 * mebibyte + 1, 100, 65, 3000};
    QStringList paths;
    QVector<QByteArray> contents;
    for (int i = 0; i < sizes.size(); ++i) {
        paths.append(folder.filePath(QStringLiteral("file-%1").arg(i)));
        contents.append(sizes.at(i) < 0 ? QByteArray() : contentOf(sizes.at(i), i));
        if (sizes.at(i) >= 0)
            FileTree::writeFileAt(paths.last(), contents.last());
    }
    const auto sha1Wanted = [](int index) { return index % 2 == 1; };

    const FileDigests read = digestFiles(paths, threads, {}, sha1Wanted);

    QVERIFY(!read.stopped);
    QCOMPARE(read.digests.size(), paths.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const FileDigest &digest = read.digests.at(i);
        if (sizes.at(i) < 0) {
            QCOMPARE(digest.result, FileDigest::Result::Unreadable);
            continue;
        }
        QCOMPARE(digest.result, FileDigest::Result::Read);
        QCOMPARE(digest.size, qint64(sizes.at(i)));
        QCOMPARE(digest.sha256, expectedSha256(contents.at(i)));
        QCOMPARE(digest.sha1, sha1Wanted(i) ? expectedSha1(contents.at(i)) : QByteArray());
    }
}

void DigestsTest::aStopEndsEveryFileBeingRead_data()
{
    QTest::addColumn<int>("answersBeforeTheStop");

    QTest::newRow("stopped before anything") << 0;
    // Every file takes five questions (one before it, four between and
    // after its three pieces), so none can be through by the fourth.
    QTest::newRow("stopped while the first files are read") << 3;
}

void DigestsTest::aStopEndsEveryFileBeingRead()
{
    QFETCH(int, answersBeforeTheStop);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    constexpr int files = 6;
    constexpr int threads = 3;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths.append(folder.filePath(QStringLiteral("installer-%1").arg(i)));
        FileTree::writeFileAt(paths.last(), contentOf(2 * 4 * mebibyte + 1, i));
    }
    std::atomic_int asked{0};
    const auto stopRequested = [&] { return asked++ >= answersBeforeTheStop; };

    const FileDigests read = digestFiles(paths, threads, stopRequested);

    QVERIFY(read.stopped);
    for (const FileDigest &digest : read.digests)
        QVERIFY(digest.result != FileDigest::Result::Read);
    // Once one reader has seen the stop the others take it from there:
    // the operator's stop is not asked again and again by each of them.
    QVERIFY2(asked.load() <= answersBeforeTheStop + threads, qPrintable(QString::number(asked.load())));
}

void DigestsTest::folderListingKeepsTheWalkOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString output = folder.filePath(QStringLiteral("output"));
    // Sizes that make the readers finish out of order.
    const QVector<QPair<QString, int>> files{
        {QStringLiteral("offline_installer_V1.5.9"), 2 * 4 * mebibyte + 1},
        {QStringLiteral("online_installer_V1.5.9"), 10},
        {QStringLiteral("repository/Updates.xml"), 200},
        {QStringLiteral("repository/RuntimeEnv/1.0content.7z"), 4 * mebibyte + 7},
        {QStringLiteral("repository/RuntimeEnv/1.0content.7z.sha1"), 40},
        {QStringLiteral("repository/Starlingcraft/V1.5.9content.7z"), 5},
    };
    for (int i = 0; i < files.size(); ++i)
        FileTree::writeFile(output, files.at(i).first, contentOf(files.at(i).second, i));

    const FolderListing listing = listFolderWithDigests(output);

    QVERIFY(!listing.stopped);
    QCOMPARE(listing.unreadable, QStringList());
    QCOMPARE(listing.files.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(listing.files.at(i).path, files.at(i).first);
        QCOMPARE(listing.files.at(i).digest.sha256, expectedSha256(contentOf(files.at(i).second, i)));
    }
}

void DigestsTest::checksumsFileListsEachInstallerWithItsOwnDigest()
{
    const auto listed = [](const QString &path, const QByteArray &sha256) {
        FileDigest digest;
        digest.result = FileDigest::Result::Read;
        digest.sha256 = sha256;
        return ListedFile{path, digest};
    };
    FolderListing output;
    output.files = {listed(QStringLiteral("offline_installer_V1.5.9.exe"), "aa01"),
                    listed(QStringLiteral("online_installer_V1.5.9.exe"), "bb02"),
                    // A checksums file of an earlier pass is no installer.
                    listed(QStringLiteral("SHA256SUMS.txt"), "cc03"),
                    listed(QStringLiteral("repository/Updates.xml"), "dd04"),
                    listed(QStringLiteral("repository/Starlingcraft/V1.5.9content.7z"), "ee05")};

    QCOMPARE(installerChecksums(output, QStringLiteral("SHA256SUMS.txt")),
             QByteArray("aa01  offline_installer_V1.5.9.exe\n"
                        "bb02  online_installer_V1.5.9.exe\n"));

    // Only a repository: nothing for customers to check.
    output.files = output.files.mid(3);
    QCOMPARE(installerChecksums(output, QStringLiteral("SHA256SUMS.txt")), QByteArray());
}

QTEST_GUILESS_MAIN(DigestsTest)
#include "tst_digests.moc"
