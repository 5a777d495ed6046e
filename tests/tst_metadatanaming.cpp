// The combined metadata archive of a repository gets a name of its own:
// the minute repogen gave it and the start of its SHA-1, stated in
// Updates.xml. The real framework reading a repository renamed this way is
// shown in tst_installerframework.

#include "packaging/MetadataNaming.h"
#include "support/FileTree.h"
#include "support/RepositoryFixture.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The name the archive has before renaming: the time, then "_meta.7z". The expected names and the
// edits of Updates.xml are built from it.
const QString minuteName = QStringLiteral("2024-05-17-1200_meta.7z");
const QByteArray metadata = "combined metadata of release 9";

// Every file of the folder with its bytes: what "left untouched" means.
QMap<QString, QByteArray> contentsBelow(const QString &folder)
{
    // Keyed by relative path and sorted, so two snapshots compare equal whatever order the files
    // were listed in.
    QMap<QString, QByteArray> contents;
    for (const QString &file : FileTree::filesBelow(folder))
        contents.insert(file, FileTree::readFile(folder + QLatin1Char('/') + file));
    return contents;
}

} // namespace

// Lets the enum travel through QVariant, which the "result" column and its QFETCH need. It has to
// stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(MetadataNaming::Result)

class MetadataNamingTest : public QObject
{
    Q_OBJECT

private slots:
    void archiveTakesTheStartOfItsSha1IntoItsName();
    void repositoryThatCannotBeVouchedForIsLeftAsItIs_data();
    void repositoryThatCannotBeVouchedForIsLeftAsItIs();
};

// Renames the archive of a fresh repository and compares both the returned names and the bytes on
// disk, then runs the same call again to show that it can be repeated.
void MetadataNamingTest::archiveTakesTheStartOfItsSha1IntoItsName()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString repository = folder.filePath(QStringLiteral("repository"));
    writeRepository(repository, nextReleaseComponents(), minuteName, metadata);
    // Read before the renaming, since the expected index is derived from these bytes.
    const QByteArray updatesBefore = FileTree::readFile(repository + QStringLiteral("/Updates.xml"));
    // The first 12 characters of the SHA-1 go between the time and the ending: 2024-05-17-1200_,
    // the 12 characters, _meta.7z.
    const QString expectedName = QStringLiteral("2024-05-17-1200_") + QString::fromLatin1(sha1Of(metadata).left(12))
        + QStringLiteral("_meta.7z");

    const MetadataNaming naming = nameMetadataAfterContent(repository);

    QCOMPARE(naming.result, MetadataNaming::Result::Renamed);
    QCOMPARE(naming.previousName, minuteName);
    QCOMPARE(naming.name, expectedName);
    QCOMPARE(naming.reason, QString());
    QVERIFY(!QFile::exists(repository + QLatin1Char('/') + minuteName));
    QCOMPARE(FileTree::readFile(repository + QLatin1Char('/') + expectedName), metadata);
    // Only the name changes: the SHA-1 stated beside it, every component
    // and the framework's own layout of the file stay as repogen wrote them.
    QByteArray expectedUpdates = updatesBefore;
    // Swaps the name in the old bytes instead of building new XML, so a changed indent, quote or
    // declaration fails the compare as well.
    expectedUpdates.replace(minuteName.toUtf8(), expectedName.toUtf8());
    QCOMPARE(FileTree::readFile(repository + QStringLiteral("/Updates.xml")), expectedUpdates);

    // A second pass finds the archive named already and changes nothing.
    const QMap<QString, QByteArray> named = contentsBelow(repository);
    // The result is Renamed again although no file changes, so callers cannot take Renamed to mean
    // that this call moved something.
    const MetadataNaming again = nameMetadataAfterContent(repository);
    QCOMPARE(again.result, MetadataNaming::Result::Renamed);
    QCOMPARE(again.name, expectedName);
    QCOMPARE(contentsBelow(repository), named);
}

// Each row names a change that the test body looks up by its exact text. A row whose text matches
// no branch there would run on an intact repository, so a new row needs a branch of its own.
void MetadataNamingTest::repositoryThatCannotBeVouchedForIsLeftAsItIs_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<MetadataNaming::Result>("result");
    // Empty for a result that is no failure, as in the last row.
    QTest::addColumn<QString>("reason");  // {repository} stands for its path

    QTest::newRow("archive changed since repogen stated its SHA-1")
        << QStringLiteral("other bytes") << MetadataNaming::Result::Failed
        << QStringLiteral("它的 SHA-1 与 Updates.xml 所记的不符");
    QTest::newRow("archive missing") << QStringLiteral("no archive") << MetadataNaming::Result::Failed
                                     << QStringLiteral("无法读取 {repository}/") + minuteName;
    QTest::newRow("no Updates.xml") << QStringLiteral("no index") << MetadataNaming::Result::Failed
                                    << QStringLiteral("无法读取 {repository}/Updates.xml");
    QTest::newRow("Updates.xml that is no XML") << QStringLiteral("broken index") << MetadataNaming::Result::Failed
                                                << QStringLiteral("无法读取 {repository}/Updates.xml");
    QTest::newRow("a name that climbs out of the repository")
        << QStringLiteral("climbing name") << MetadataNaming::Result::Failed
        << QStringLiteral("Updates.xml 中的名字不是 <时间>_meta.7z");
    // A framework that writes no combined archive has nothing to rename.
    QTest::newRow("no combined metadata") << QStringLiteral("no combined metadata")
                                          << MetadataNaming::Result::Unnamed << QString();
}

// Builds a good repository, applies one change to it, then checks the result, the reason and that
// the call altered nothing on disk.
void MetadataNamingTest::repositoryThatCannotBeVouchedForIsLeftAsItIs()
{
    QFETCH(QString, change);
    QFETCH(MetadataNaming::Result, result);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString repository = folder.filePath(QStringLiteral("repository"));
    const QString updates = repository + QStringLiteral("/Updates.xml");
    writeRepository(repository, nextReleaseComponents(), minuteName, metadata);
    if (change == QLatin1String("other bytes")) {
        // Updates.xml still states the SHA-1 of the first bytes, so the two no longer agree.
        FileTree::writeFileAt(repository + QLatin1Char('/') + minuteName, "metadata of another run");
    } else if (change == QLatin1String("no archive")) {
        QVERIFY(QFile::remove(repository + QLatin1Char('/') + minuteName));
    } else if (change == QLatin1String("no index")) {
        QVERIFY(QFile::remove(updates));
    } else if (change == QLatin1String("broken index")) {
        // Both elements are left open, so the file can be read but not parsed; the expected reason
        // is the same as for a missing one.
        FileTree::writeFileAt(updates, "<Updates><MetadataName>");
    } else if (change == QLatin1String("climbing name")) {
        QByteArray text = FileTree::readFile(updates);
        // Turns the stated name into "../2024-05-17-1200_meta.7z" and leaves the archive where it
        // is, so the name itself is what must be refused.
        text.replace(minuteName.toUtf8(), "../" + minuteName.toUtf8());
        FileTree::writeFileAt(updates, text);
    } else if (change == QLatin1String("no combined metadata")) {
        QByteArray text = FileTree::readFile(updates);
        // Matches the element only when it is written without inner spaces or attributes. The
        // archive stays on disk, so the outcome rests on the index alone.
        text.replace("<MetadataName>" + minuteName.toUtf8() + "</MetadataName>", "");
        FileTree::writeFileAt(updates, text);
    }
    // Taken after the change, because the damaged state is what has to survive the call.
    const QMap<QString, QByteArray> before = contentsBelow(repository);

    const MetadataNaming naming = nameMetadataAfterContent(repository);

    QCOMPARE(naming.result, result);
    // The repository's path is known only at run time, so the placeholder from the row is filled
    // in here.
    QCOMPARE(naming.reason, QString(reason).replace(QStringLiteral("{repository}"), repository));
    // A file renamed, rewritten, removed or added would show up as a difference, even when the
    // result and reason are right.
    QCOMPARE(contentsBelow(repository), before);
}

// Nothing here draws, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(MetadataNamingTest)
#include "tst_metadatanaming.moc"
