// The SHA-1 and SHA-256 behind the release record and the upload's checks,
// the upload's copy that hashes what it writes, and the reading of many
// files at once that the record is made with.

#include "fsutil/DigestHex.h"
#include "fsutil/FileDigests.h"
#include "fsutil/HashingCopy.h"
#include "fsutil/ShaHash.h"
#include "packaging/InstallerChecksums.h"
#include "packaging/ReleaseRecord.h"
#include "support/FileTree.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

namespace {

// An int on purpose: products such as 9 * mebibyte + 3 (9437187) travel through int test columns
// and into contentOf.
constexpr int mebibyte = 1024 * 1024;

// Qt's own hash serves as the independent reference. Its toHex writes lower-case letters, so the
// digests under test must be lower-case too.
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
    // The bytes start out undefined, which is fine because the loop sets each one before anything
    // reads them. A size of 0 skips the loop and gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    // The cast keeps the low byte of the mix. With seed 3, byte 1 is 31 + 21 = 52, and the shift
    // adds nothing before byte 4096. The product i * 31 fits an int up to about 69 million bytes,
    // far above the largest file made here.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) ^ (i >> 12));
    return bytes;
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once per row,
// where QFETCH reads the columns by name. A column name or type therefore has to agree in both
// functions.
class DigestsTest : public QObject
{
    Q_OBJECT

private slots:
    void shaGivesTheStandardDigests_data();
    void shaGivesTheStandardDigests();
    void hashingCopyGivesTheDigestsOfWhatItWrote_data();
    void hashingCopyGivesTheDigestsOfWhatItWrote();
    void filesReadAtOnceKeepTheirPlaces_data();
    void filesReadAtOnceKeepTheirPlaces();
    void aStopEndsEveryFileBeingRead_data();
    void aStopEndsEveryFileBeingRead();
    void folderListingKeepsTheWalkOrder();
    void checksumsFileListsEachInstallerWithItsOwnDigest();
};

// Hashes the input through one Hash object in calls of at most piece bytes, then returns the
// digest as hex. Wherever the input is cut, the result has to be the same.
template<typename Hash>
QByteArray digestInPieces(const QByteArray &input, int piece)
{
    Hash hash;
    // An empty piece is something a reader at a file's end may hand over.
    hash.add(input.constData(), 0);
    // A piece of 0 means the whole input in one step. For empty input the step becomes 1, but the
    // loop below does not run, so the digest rests on the empty call alone.
    const int step = piece > 0 ? piece : std::max(input.size(), 1);
    // The last call is shortened to what is left. A million bytes in pieces of 65 make 15384 full
    // calls and one of 40 bytes.
    for (int offset = 0; offset < input.size(); offset += step)
        hash.add(input.constData() + offset, std::size_t(std::min(step, input.size() - offset)));
    return hexOf(hash.finish());
}

void DigestsTest::shaGivesTheStandardDigests_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("piece");  // bytes per call of add; 0: all in one call
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<QByteArray>("sha1");

    // This text has 56 bytes. SHA padding needs at least 9 more, one marker byte and eight for the
    // length, and 65 no longer fit a block of 64.
    const QByteArray twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const QByteArray twoBlocksSha256 = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    const QByteArray twoBlocksSha1 = "84983e441c3bd26ebaae4aa1f95129e5e54670f1";
    // A million bytes are exactly 15625 blocks of 64, so the padding fills a block of its own.
    const QByteArray millionA(1000000, 'a');
    const QByteArray millionASha256 = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    const QByteArray millionASha1 = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";

    QTest::newRow("nothing") << QByteArray() << 0
                             << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
                             << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const QByteArray abcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const QByteArray abcSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("abc") << QByteArray("abc") << 0 << abcSha256 << abcSha1;
    QTest::newRow("abc a byte at a time") << QByteArray("abc") << 1 << abcSha256 << abcSha1;
    QTest::newRow("padding spills into a second block") << twoBlocks << 0 << twoBlocksSha256 << twoBlocksSha1;
    // The first call brings 55 bytes and the second a single one, so the hash has to keep an
    // unfinished block between calls.
    QTest::newRow("second block split off mid-word") << twoBlocks << 55 << twoBlocksSha256 << twoBlocksSha1;
    QTest::newRow("a million a") << millionA << 0 << millionASha256 << millionASha1;
    // Pieces of 64 end on block borders. The next two rows shift the border by one byte per call,
    // so the part carried over from call to call keeps changing size.
    QTest::newRow("a million a, pieces of one block") << millionA << 64 << millionASha256 << millionASha1;
    QTest::newRow("a million a, pieces across blocks") << millionA << 65 << millionASha256 << millionASha1;
    QTest::newRow("a million a, pieces shorter than a block") << millionA << 63 << millionASha256 << millionASha1;
    QTest::newRow("a million a, two uneven pieces") << millionA << 999999 << millionASha256 << millionASha1;
}

void DigestsTest::shaGivesTheStandardDigests()
{
    QFETCH(QByteArray, input);
    QFETCH(int, piece);
    QFETCH(QByteArray, sha256);
    QFETCH(QByteArray, sha1);

    // Both hashes see the same cuts of the same input, so a row that fails for just one of them
    // points at that hash and not at the cutting.
    QCOMPARE(digestInPieces<Sha256>(input, piece), sha256);
    QCOMPARE(digestInPieces<Sha1>(input, piece), sha1);
}

void DigestsTest::hashingCopyGivesTheDigestsOfWhatItWrote_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("alsoSha1");

    // The copy goes in pieces of 4 MiB, hashed on threads of their own
    // while the next is read.
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("one byte") << 1 << true;
    QTest::newRow("one whole piece") << 4 * mebibyte << true;
    // 4194305 bytes: the second piece holds a single byte, which is lost if a short last piece is
    // dropped.
    QTest::newRow("a piece and a byte") << 4 * mebibyte + 1 << true;
    // Two whole pieces and a third of 1 MiB and 3 bytes, whose length is not a multiple of the
    // 64-byte hash block.
    QTest::newRow("several uneven pieces") << 9 * mebibyte + 3 << true;
    QTest::newRow("several uneven pieces, SHA-256 only") << 9 * mebibyte + 3 << false;
}

void DigestsTest::hashingCopyGivesTheDigestsOfWhatItWrote()
{
    QFETCH(int, size);
    QFETCH(bool, alsoSha1);

    QTemporaryDir folder;
    const QByteArray content = contentOf(size, 3);
    FileTree::writeFileAt(folder.filePath(QStringLiteral("source")), content);
    const QString target = folder.filePath(QStringLiteral("target"));

    const HashedCopy copy = copyFileHashing(folder.filePath(QStringLiteral("source")), target, {}, {}, alsoSha1);

    // As numbers, both values appear in the message when the comparison fails.
    QCOMPARE(int(copy.result), int(HashedCopy::Result::Copied));
    QCOMPARE(copy.size, qint64(size));
    QCOMPARE(copy.sha256, expectedSha256(content));
    // With SHA-1 switched off the field has to stay empty, so a caller can tell a digest that was
    // not asked for from a real one.
    QCOMPARE(copy.sha1, alsoSha1 ? expectedSha1(content) : QByteArray());
    // The digests above are checked against the source content; this line ties them to the bytes
    // that reached the target.
    QVERIFY(FileTree::readFile(target) == content);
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
    // Both lists run parallel to sizes, and the index is also the seed of the content, so digests
    // that changed places would not match.
    QStringList paths;
    QVector<QByteArray> contents;
    for (int i = 0; i < sizes.size(); ++i) {
        paths.append(folder.filePath(QStringLiteral("file-%1").arg(i)));
        // A size of -1 stands for a file that is missing. Its path is still listed, and an empty
        // content takes its place so that later indexes stay aligned.
        contents.append(sizes.at(i) < 0 ? QByteArray() : contentOf(sizes.at(i), i));
        if (sizes.at(i) >= 0)
            FileTree::writeFileAt(paths.last(), contents.last());
    }
    // SHA-1 is asked for by index, here for files 1, 3, 5 and 7. That covers an empty file, one
    // whole piece, a piece and a byte, and a small file.
    const auto sha1Wanted = [](int index) { return index % 2 == 1; };

    const FileDigests read = digestFiles(paths, threads, {}, sha1Wanted);

    // A file that cannot be read is a result of its own and does not count as a stop.
    QVERIFY(!read.stopped);
    QCOMPARE(read.digests.size(), paths.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const FileDigest &digest = read.digests.at(i);
        // File 4 was not written. It keeps its entry, marked Unreadable, and the files after it
        // are still read.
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
    // Twice as many files as readers, so some files are still waiting when the stop comes.
    constexpr int files = 6;
    constexpr int threads = 3;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths.append(folder.filePath(QStringLiteral("installer-%1").arg(i)));
        FileTree::writeFileAt(paths.last(), contentOf(2 * 4 * mebibyte + 1, i));
    }
    // Atomic because the question comes from several reader threads at once.
    std::atomic_int asked{0};
    // The count is compared before it goes up. With 3, the first three calls see 0, 1 and 2 and
    // answer no; the fourth sees 3 and answers yes, as does each later call.
    const auto stopRequested = [&] { return asked++ >= answersBeforeTheStop; };

    // Each of the three readers may already be asking when the first yes is given, so the bound
    // checked below is 3 questions for the first row and 6 for the second.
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
    // The table is in the expected order: a folder's own files come before its subfolders, so
    // repository/Updates.xml precedes repository/RuntimeEnv although U sorts after R.
    for (int i = 0; i < files.size(); ++i)
        FileTree::writeFile(output, files.at(i).first, contentOf(files.at(i).second, i));

    const FolderListing listing = listFolderWithDigests(output);

    QVERIFY(!listing.stopped);
    QCOMPARE(listing.unreadable, QStringList());
    QCOMPARE(listing.files.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(listing.files.at(i).path, files.at(i).first);
        // The content is made again from the same size and seed, so an entry holding another
        // file's digest fails here even if its path is right.
        QCOMPARE(listing.files.at(i).digest.sha256, expectedSha256(contentOf(files.at(i).second, i)));
    }
}

void DigestsTest::checksumsFileListsEachInstallerWithItsOwnDigest()
{
    // Builds an entry in memory, with no file on disk. The digest is a short made-up text, enough
    // to see which one lands beside which name.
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

    // The expected text has one line per installer: digest, two spaces, name, newline. The
    // checksums file is left out by the name passed in, and the entries below repository/ are left
    // out as well.
    QCOMPARE(installerChecksums(output, QStringLiteral("SHA256SUMS.txt")),
             QByteArray("aa01  offline_installer_V1.5.9.exe\n"
                        "bb02  online_installer_V1.5.9.exe\n"));

    // Only a repository: nothing for customers to check.
    output.files = output.files.mid(3);
    // Dropping the first three entries leaves the two repository files. The result is then empty
    // text, without even a newline.
    QCOMPARE(installerChecksums(output, QStringLiteral("SHA256SUMS.txt")), QByteArray());
}

// Runs on a QCoreApplication, so no display is needed. The include after it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(DigestsTest)
#include "tst_digests.moc"
