// The manifest a run takes of its payload before anything compresses it:
// what the proof later compares the repository's archives with.

#include "packaging/PayloadManifest.h"
#include "support/FileTree.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives 64 lower-case hex digits, the form in which manifest digests are compared and written as
// text below.
QByteArray sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Keeps the order of the files, so a comparison of the result checks their order as well as their
// names.
QStringList pathsOf(const QVector<ManifestFile> &files)
{
    QStringList paths;
    for (const ManifestFile &file : files)
        paths.append(file.path);
    return paths;
}

} // namespace

class ReleaseProofTest : public QObject
{
    Q_OBJECT

private slots:
    void manifestHoldsWhatTheFrameworkTakesByteForByte();
    void manifestStopsWhenAsked();
    void filesKeptAsTextReadBackAsTheyWere();
    // Qt Test runs the slot of the same name without _data once per row added here.
    void textThatIsNotFilesIsRefused_data();
    void textThatIsNotFilesIsRefused();
};

void ReleaseProofTest::manifestHoldsWhatTheFrameworkTakesByteForByte()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString packages = folder.filePath(QStringLiteral("packages"));
    // Larger than one piece of the digest, so that its pieces must add up.
    QByteArray large(5 * 1024 * 1024 + 3, 'x');
    // The odd byte sits at offset 4 MiB. With 'x' alone, pieces added to the digest in the wrong
    // order could still give the right result.
    large[4 * 1024 * 1024] = 'y';
    FileTree::writeFile(packages, QStringLiteral("P/data/a.txt"), "alpha");
    FileTree::writeFile(packages, QStringLiteral("P/data/sub/large.bin"), large);
    FileTree::writeFile(packages, QStringLiteral("P/data/sub/.kept"), "kept");
    FileTree::writeFile(packages, QStringLiteral("P/data/.passed-over"), "hidden");
    FileTree::writeFile(packages, QStringLiteral("P/data/ready.7z"), "7z as it is");
    FileTree::writeFile(packages, QStringLiteral("P/meta/package.xml"), "<Package/>");
    FileTree::writeFile(packages, QStringLiteral("Q/data/Q/c.txt"), "c");
    FileTree::writeFile(packages, QStringLiteral("R/meta/package.xml"), "<Package/>");

    const PayloadListing listing = listPayload(packages);
    // "alpha" is 5 bytes, "kept" 4, "7z as it is" 11 and "c" 1. The ready archive counts, the
    // package.xml files do not, and the 6 bytes of "hidden" count only where the system does not
    // call a dot file hidden.
    QCOMPARE(listing.bytes(), qint64(5 + large.size() + 4 + 11 + 1)
                                  + (QFileInfo(packages + QStringLiteral("/P/data/.passed-over")).isHidden() ? 0 : 6));
    const ManifestRecording recording = recordPayloadManifest(listing, 3);

    QVERIFY(!recording.stopped);
    QCOMPARE(recording.unreadable, QStringList());
    const PayloadManifest &manifest = recording.manifest;
    QCOMPARE(manifest.packages.size(), 3);
    const PackageManifest *p = manifest.package(QStringLiteral("P"));
    QVERIFY(p);
    // Hidden entries below the top go into the archives; at the top the
    // framework passes over them (where the system calls them hidden).
    QStringList compressed{QStringLiteral("a.txt"), QStringLiteral("sub/.kept"), QStringLiteral("sub/large.bin")};
    // Paths are expected in ascending order, and '.' sorts before 'a', so the extra entry goes in
    // front.
    if (!QFileInfo(packages + QStringLiteral("/P/data/.passed-over")).isHidden())
        compressed.prepend(QStringLiteral(".passed-over"));
    QCOMPARE(pathsOf(p->files), compressed);
    QCOMPARE(p->files.last(), (ManifestFile{QStringLiteral("sub/large.bin"), large.size(), sha256Of(large)}));
    // The index of a.txt is 0 or 1 depending on the hidden entry, so it is looked up.
    QCOMPARE(p->files.at(compressed.indexOf(QStringLiteral("a.txt"))),
             (ManifestFile{QStringLiteral("a.txt"), 5, sha256Of("alpha")}));
    // A ready archive is copied as it is, so it is compared whole.
    QCOMPARE(p->readyArchives,
             QVector<ManifestFile>{(ManifestFile{QStringLiteral("ready.7z"), 11, sha256Of("7z as it is")})});
    // Paths are relative to the package's data folder: Q/data/Q/c.txt is held as Q/c.txt, and the
    // inner Q is not taken for the package.
    QCOMPARE(pathsOf(manifest.package(QStringLiteral("Q"))->files), QStringList{QStringLiteral("Q/c.txt")});
    // A package without data still has its entry, with no files in it.
    QVERIFY(manifest.package(QStringLiteral("R"))->files.isEmpty());
    // The ready archive and Q/c.txt are the two ones added to P's compressed files.
    QCOMPARE(manifest.fileCount(), qint64(compressed.size() + 1 + 1));
}

void ReleaseProofTest::manifestStopsWhenAsked()
{
    QTemporaryDir folder;
    const QString packages = folder.filePath(QStringLiteral("packages"));
    for (int i = 0; i < 20; ++i)
        FileTree::writeFile(packages, QStringLiteral("P/data/file-%1").arg(i), "x");

    // The callback answers true from its first call. Being stopped must not show up as files that
    // could not be read.
    const ManifestRecording recording = recordPayloadManifest(listPayload(packages), 2, [] { return true; });

    QVERIFY(recording.stopped);
    QCOMPARE(recording.unreadable, QStringList());
}

void ReleaseProofTest::filesKeptAsTextReadBackAsTheyWere()
{
    // Covers blanks and non-ASCII in a path, a size of zero, and 5 GiB, which does not fit in 32
    // bits. Digests need not match the sizes, since no file is opened.
    const QVector<ManifestFile> files{
        {QStringLiteral("a.txt"), 5, sha256Of("alpha")},
        {QStringLiteral("sub folder/名 with spaces.bin"), 0, sha256Of("")},
        {QStringLiteral("large.bin"), 5LL * 1024 * 1024 * 1024, sha256Of("large")},
    };
    const std::optional<QVector<ManifestFile>> read = manifestFilesFromText(manifestFilesText(files));
    QVERIFY(read);
    QCOMPARE(*read, files);
    // Empty text is a valid list of no files, which differs from the empty optional that marks a
    // refusal.
    QCOMPARE(manifestFilesFromText(QByteArray()), std::make_optional(QVector<ManifestFile>()));
}

void ReleaseProofTest::textThatIsNotFilesIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");

    // A good line is digest, blank, size, blank, path and a line feed. Each row below breaks one
    // part of that.
    const QByteArray digest = sha256Of("alpha");
    QTest::newRow("cut short: no end to the last line") << digest + " 5 a.txt";
    QTest::newRow("digest too short") << digest.left(63) + " 5 a.txt\n";
    QTest::newRow("no path") << digest + " 5\n";
    // Differs from the row before by the blank after the size: the separator is there, but nothing
    // follows it.
    QTest::newRow("empty path") << digest + " 5 \n";
    QTest::newRow("size not a number") << digest + " five a.txt\n";
    QTest::newRow("negative size") << digest + " -5 a.txt\n";
}

void ReleaseProofTest::textThatIsNotFilesIsRefused()
{
    QFETCH(QByteArray, text);
    QVERIFY(!manifestFilesFromText(text));
}

QTEST_GUILESS_MAIN(ReleaseProofTest)
#include "tst_releaseproof.moc"
