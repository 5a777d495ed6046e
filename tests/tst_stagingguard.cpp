#include "packaging/StagingGuard.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(StagingVerdict)

namespace {

// Where the guard's relative paths start: the test's own working directory.
const QString workingToken = QStringLiteral("{cwd}");

} // namespace

class StagingGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stagingFolderIsJudgedBeforeItIsEmptied_data();
    void stagingFolderIsJudgedBeforeItIsEmptied();

private:
    QTemporaryDir m_working;
    QString m_previousWorking;
};

void StagingGuardTest::initTestCase()
{
    QVERIFY(m_working.isValid());
    m_previousWorking = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_working.path()));
}

void StagingGuardTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousWorking);
}

void StagingGuardTest::stagingFolderIsJudgedBeforeItIsEmptied_data()
{
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QString>("sourceTree");
    QTest::addColumn<QString>("productFolder");
    QTest::addColumn<StagingVerdict>("verdict");

    const QString source = QStringLiteral("/work/src/korpa");
    const QString product = QStringLiteral("/work/build/Starlingcraft/release");
    const auto row = [&](const char *name, const QString &staging, StagingVerdict verdict) {
        QTest::newRow(name) << staging << source << product << verdict;
    };

    row("empty", QString(), StagingVerdict::NotSet);
    row("root", QStringLiteral("/"), StagingVerdict::Unsafe);
    row("root spelled with dot-dot", QStringLiteral("/work/.."), StagingVerdict::Unsafe);
    row("root spelled with doubled slashes", QStringLiteral("//"), StagingVerdict::Unsafe);
    // The file system stays at the root however often ".." climbs above it.
    row("root climbed above", QStringLiteral("/.."), StagingVerdict::Unsafe);
    row("relative path climbing above the root", QStringLiteral("../").repeated(40), StagingVerdict::Unsafe);
    row("the source tree", source, StagingVerdict::Unsafe);
    row("the source tree with a trailing slash", source + QLatin1Char('/'), StagingVerdict::Unsafe);
    row("the source tree by a detour", QStringLiteral("/work/build/../src/./korpa"), StagingVerdict::Unsafe);
    row("above the source tree", QStringLiteral("/work/src"), StagingVerdict::Unsafe);
    row("the product folder", product, StagingVerdict::Unsafe);
    row("a parent of the product folder", QStringLiteral("/work/build"), StagingVerdict::Unsafe);
    row("a folder holding both", QStringLiteral("/work"), StagingVerdict::Unsafe);
    row("a sibling folder", QStringLiteral("/work/staging"), StagingVerdict::Safe);
    row("a sibling that shares the name's start", QStringLiteral("/work/src/korpa-staging"), StagingVerdict::Safe);
    row("a folder inside the source tree", QStringLiteral("/work/src/korpa/staging"), StagingVerdict::Safe);
    row("a folder inside the product folder", product + QStringLiteral("/staging"), StagingVerdict::Safe);
#ifdef Q_OS_WIN
    row("the source tree in other letter case", QStringLiteral("/WORK/SRC/Korpa"), StagingVerdict::Unsafe);
    row("a drive", QStringLiteral("D:/"), StagingVerdict::Unsafe);
    row("a server", QStringLiteral("//build-server"), StagingVerdict::Unsafe);
    row("the top of a share", QStringLiteral("//build-server/packages/"), StagingVerdict::Unsafe);
    row("a folder on a share", QStringLiteral("//build-server/packages/staging"), StagingVerdict::Safe);
#else
    row("the source tree in other letter case", QStringLiteral("/WORK/SRC/Korpa"), StagingVerdict::Safe);
#endif

    const QString inWorking = workingToken + QStringLiteral("/src/korpa");
    QTest::newRow("relative: a folder in the working directory")
        << QStringLiteral("staging") << inWorking << product << StagingVerdict::Safe;
    QTest::newRow("relative: the working directory, which holds the source tree")
        << QStringLiteral(".") << inWorking << product << StagingVerdict::Unsafe;
    QTest::newRow("relative: the source tree by its relative name")
        << QStringLiteral("src/korpa/") << inWorking << product << StagingVerdict::Unsafe;
    QTest::newRow("relative: the working directory from the product folder")
        << QStringLiteral("build/..") << source << workingToken + QStringLiteral("/build/release")
        << StagingVerdict::Unsafe;
}

void StagingGuardTest::stagingFolderIsJudgedBeforeItIsEmptied()
{
    QFETCH(QString, staging);
    QFETCH(QString, sourceTree);
    QFETCH(QString, productFolder);
    QFETCH(StagingVerdict, verdict);
    const QString working = QDir::currentPath();
    sourceTree.replace(workingToken, working);
    productFolder.replace(workingToken, working);

    QCOMPARE(judgeStagingFolder(staging, sourceTree, productFolder), verdict);
}

QTEST_GUILESS_MAIN(StagingGuardTest)
#include "tst_stagingguard.moc"
