/*
 * Checks path functions against tables of spelled-out examples: joining, making absolute, finding
 * roots, containment, telling links and adding the Windows long-path prefix. Qt Test runs a slot
 * ending in _data first, then calls the slot of the same name without the suffix once for each
 * row, which fetches its columns and compares. Real files and links are needed by the link rows,
 * so they are made once before the tables run and shared through one member. Expected paths carry
 * a token for the working directory, which is filled in when a row runs.
 */
#include "fsutil/FilePathCase.h"
#include "fsutil/FilePaths.h"
#include "fsutil/LongPath.h"
#include "support/WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Stands for the test's working directory in expected paths.
const QString workingToken = QStringLiteral("{cwd}");

// Turns a path from a table into what the running system should give. With the working directory
// on D:, "/tmp" becomes "D:/tmp", while "//server/share" keeps its form because two slashes start
// a share.
QString withWorkingFolder(QString path)
{
#ifdef Q_OS_WIN
    // A path from the root names the root of the working directory's drive.
    if (path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")))
        path.prepend(QFileInfo(QStringLiteral("/")).absoluteFilePath().left(2));
#endif
    // Replaced after the drive step, since the current path already brings its own drive on
    // Windows.
    return path.replace(workingToken, QDir::currentPath());
}

// Enough ".." to climb from the working directory to the root and beyond.
QString climbAboveTheRoot()
{
    // Slashes in an absolute path count its folders: "/home/u/t" has 3. The loop includes i ==
    // depth, so it yields 4 times "..", one more than reaching the root takes.
    const int depth = QDir::currentPath().count(QLatin1Char('/'));
    QStringList ups;
    for (int i = 0; i <= depth; ++i)
        ups.append(QStringLiteral(".."));
    return ups.join(QLatin1Char('/'));
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, apart from initTestCase,
// cleanupTestCase and the _data slots, which it recognises by name. A renamed test needs its _data
// slot renamed with it, or its rows are lost.
class FilePathsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void joiningPutsOneSlashBetweenFolderAndName_data();
    void joiningPutsOneSlashBetweenFolderAndName();
    void pathsAreMadeAbsoluteAndClean_data();
    void pathsAreMadeAbsoluteAndClean();
    void rootsOfFileSystemsAreRecognised_data();
    void rootsOfFileSystemsAreRecognised();
    void aFolderHoldsItselfAndWhatLiesBelowIt_data();
    void aFolderHoldsItselfAndWhatLiesBelowIt();
    void linksAreToldApartFromWhatTheyLeadTo_data();
    void linksAreToldApartFromWhatTheyLeadTo();
    void windowsPathsTakeTheLongPathPrefix_data();
    void windowsPathsTakeTheLongPathPrefix();
    void longPathFormIsFullAndPrefixedOnWindows_data();
    void longPathFormIsFullAndPrefixedOnWindows();

private:
    // Made in initTestCase and kept until cleanupTestCase, because the link rows look up their
    // entries through it.
    std::unique_ptr<WorkingFolder> m_working;
};

// Runs once before the tables. A failed check here makes Qt Test leave out the test functions, so
// no row runs against a half-filled folder.
void FilePathsTest::initTestCase()
{
    m_working = std::make_unique<WorkingFolder>();
    QVERIFY(m_working->isValid());

    // Links are made with QFile::link, which makes a shortcut on Windows:
    // the names end in .lnk for that reason.
    const QDir folder(m_working->path());
    // No other line makes "folder", so "folder/inside.txt" has to bring it into being before a
    // link can lead to it.
    QVERIFY(m_working->create({QStringLiteral("file.txt"), QStringLiteral("folder/inside.txt")}));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("file.txt")), folder.filePath(QStringLiteral("to-file.lnk"))));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("folder")), folder.filePath(QStringLiteral("to-folder.lnk"))));
    // "gone" is never created, which is what makes this link lead to nothing.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")), folder.filePath(QStringLiteral("dangling.lnk"))));
}

void FilePathsTest::cleanupTestCase()
{
    // Resetting an empty pointer does nothing, so this also holds when the folder was never made.
    m_working.reset();
}

void FilePathsTest::joiningPutsOneSlashBetweenFolderAndName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");

    QTest::newRow("folder and name") << "D:/package" << "output" << "D:/package/output";
    QTest::newRow("name with folders of its own")
        << "/work/src" << "3rdparty/win/bin" << "/work/src/3rdparty/win/bin";
    QTest::newRow("folder ending in a slash") << "D:/package/" << "output" << "D:/package/output";
    // A root already ends in its slash. Adding another would give "//windeployqt.exe", which reads
    // as a network name on Windows.
    QTest::newRow("file-system root") << "/" << "windeployqt.exe" << "/windeployqt.exe";
    QTest::newRow("drive root") << "C:/" << "windeployqt.exe" << "C:/windeployqt.exe";
    QTest::newRow("network share keeps its two slashes")
        << "//release/download" << "repository" << "//release/download/repository";
    // No slash may be added here: "/binarycreator.exe" would name an entry of the root instead of
    // one in the working directory.
    QTest::newRow("empty folder is the working directory") << "" << "binarycreator.exe" << "binarycreator.exe";
    QTest::newRow("names are text, not looked up") << "staging 打包" << "a b.txt" << "staging 打包/a b.txt";
}

void FilePathsTest::joiningPutsOneSlashBetweenFolderAndName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, joined);

    // Compared without withWorkingFolder, since joining leaves a relative path relative.
    QCOMPARE(joinPath(folder, name), joined);
}

void FilePathsTest::pathsAreMadeAbsoluteAndClean_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("baseFolder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("relative, against the working directory") << "staging" << "" << "{cwd}/staging";
    // "." drops out, "b/.." cancels, the doubled slash shrinks to one and the last slash goes,
    // which leaves "a/c" below the working directory.
    QTest::newRow("dots and doubled slashes go") << "a/./b/..//c/" << "" << "{cwd}/a/c";
    // The two ".." take away "release" and then "Starlingcraft".
    QTest::newRow("relative, against a given folder")
        << "../.." << "/work/build/Starlingcraft/release" << "/work/build";
    // The base is made full first: "base/y/.." becomes "{cwd}/base", and "x" is added to that.
    QTest::newRow("given folder relative itself") << "x" << "base/y/.." << "{cwd}/base/x";
    QTest::newRow("absolute path ignores the folder") << "/opt/qt//bin/" << "/work" << "/opt/qt/bin";
    QTest::newRow("no climbing above the root") << "/../../tmp" << "" << "/tmp";
    // The first ".." cancels "a"; the other two find nothing left to remove and are dropped.
    QTest::newRow("the root climbed above is the root") << "/a/../../.." << "" << "/";
    // An empty path stays empty. Resolving it to the base folder would turn a missing value into a
    // real folder.
    QTest::newRow("empty path names nothing") << "" << "/work" << "";
    QTest::newRow("links are not resolved") << "to-folder.lnk/../folder" << "" << "{cwd}/folder";
#ifdef Q_OS_WIN
    QTest::newRow("drive path") << "C:/Qt/../Qt/bin/" << "" << "C:/Qt/bin";
    QTest::newRow("share path") << "//server/share/./release" << "" << "//server/share/release";
    QTest::newRow("relative, against a share") << "../other" << "//server/share/release" << "//server/share/other";
    QTest::newRow("no climbing above a drive") << "C:/../Qt" << "" << "C:/Qt";
#endif
}

void FilePathsTest::pathsAreMadeAbsoluteAndClean()
{
    QFETCH(QString, path);
    QFETCH(QString, baseFolder);
    QFETCH(QString, expected);

    // The path goes in as written; just the expected side is expanded. On Windows that also puts
    // the drive before rows such as "/work/build".
    QCOMPARE(absoluteCleanPath(path, baseFolder), withWorkingFolder(expected));
}

void FilePathsTest::rootsOfFileSystemsAreRecognised_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");

    QTest::newRow("slash") << "/" << true;
    QTest::newRow("root spelled with dot-dot") << "/tmp/.." << true;
    QTest::newRow("climbing above the root") << "/.." << true;
    // The text depends on how deep the working directory lies, so it is built when the table is
    // filled.
    QTest::newRow("relative path climbing to the root") << climbAboveTheRoot() << true;
    QTest::newRow("folder at the top") << "/tmp" << false;
    QTest::newRow("working directory") << "." << false;
    QTest::newRow("empty") << "" << false;
#ifdef Q_OS_WIN
    QTest::newRow("drive") << "C:/" << true;
    QTest::newRow("folder on a drive") << "C:/package" << false;
    QTest::newRow("server") << "//server" << true;
    // A share has no usable folder above it, so its top counts as a root just as "C:/" does.
    QTest::newRow("top of a share") << "//server/share" << true;
    QTest::newRow("top of a share with a slash") << "//server/share/" << true;
    QTest::newRow("folder on a share") << "//server/share/package" << false;
    // The first ".." reaches "//server/share". Whether the second stops there or goes on to
    // "//server", the rows above call both a root.
    QTest::newRow("climbing above a share") << "//server/share/package/../.." << true;
#else
    // On Windows two slashes begin a network name, so this row belongs to the other systems.
    QTest::newRow("doubled slashes") << "//" << true;
#endif
}

void FilePathsTest::rootsOfFileSystemsAreRecognised()
{
    QFETCH(QString, path);
    QFETCH(bool, root);

    QCOMPARE(isRoot(path), root);
}

void FilePathsTest::aFolderHoldsItselfAndWhatLiesBelowIt_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("held");

    // Taken from the library's own constant, so the expected answer follows the case rule set
    // there.
    const bool caseIgnored = filePathCase == Qt::CaseInsensitive;
    QTest::newRow("the folder itself") << "/work/src" << "/work/src" << true;
    QTest::newRow("a folder below") << "/work" << "/work/src/korpa" << true;
    QTest::newRow("the folder above is not held") << "/work/src/korpa" << "/work/src" << false;
    // "/work/src-old" begins with the text "/work/src", so a bare prefix comparison would wrongly
    // accept it; the match has to end at a slash.
    QTest::newRow("a sibling sharing the name's start")
        << "/work/src" << "/work/src-old" << false;
    // The root already ends in a slash. Appending one before comparing would look for "//" and
    // find nothing below it.
    QTest::newRow("the root holds everything") << "/" << "/work/src" << true;
    // Cleaned, the two sides are "/work/src" and "/work/src/korpa".
    QTest::newRow("compared clean") << "/work/build/../src/" << "/work//src/./korpa" << true;
    QTest::newRow("relative folder, against the working directory") << "." << "{cwd}/staging" << true;
    QTest::newRow("relative path, against the working directory") << "{cwd}" << "staging" << true;
    // Empty is not the same as ".": a folder that was never set must not be taken for the working
    // directory.
    QTest::newRow("an empty folder holds nothing") << "" << "{cwd}" << false;
    QTest::newRow("letter case as the file system has it") << "/Work/SRC" << "/work/src/korpa" << caseIgnored;
#ifdef Q_OS_WIN
    QTest::newRow("drive") << "C:/" << "c:/Qt/bin" << true;
    QTest::newRow("share") << "//server/share" << "//server/share/package" << true;
    QTest::newRow("another share") << "//server/share" << "//server/shared" << false;
#endif
}

void FilePathsTest::aFolderHoldsItselfAndWhatLiesBelowIt()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(bool, held);

    // Both sides are expanded, as the token stands in either column and on Windows both need the
    // same drive.
    QCOMPARE(holds(withWorkingFolder(folder), withWorkingFolder(path)), held);
}

void FilePathsTest::linksAreToldApartFromWhatTheyLeadTo_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("link");

    QTest::newRow("file") << "file.txt" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to a file") << "to-file.lnk" << true;
    QTest::newRow("link to a folder") << "to-folder.lnk" << true;
    // QFileInfo::exists() is false for a broken link, so an answer resting on existence would fail
    // here.
    QTest::newRow("link to nothing") << "dangling.lnk" << true;
    QTest::newRow("missing entry") << "missing" << false;
}

void FilePathsTest::linksAreToldApartFromWhatTheyLeadTo()
{
    QFETCH(QString, entry);
    QFETCH(bool, link);

    const QString path = m_working->path(entry);
    QCOMPARE(isLink(QFileInfo(path)), link);
    // Listings hand out QFileInfo objects; the answer must not depend on how
    // the entry was reached.
    const QFileInfoList listed = QDir(m_working->path()).entryInfoList(
        {entry}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // "missing" gives an empty listing, and first() may not be called on an empty list.
    // QDir::System is in the filter because broken links on Unix and .lnk files on Windows are
    // otherwise left out.
    if (!listed.isEmpty())
        QCOMPARE(isLink(listed.first()), link);
}

void FilePathsTest::windowsPathsTakeTheLongPathPrefix_data()
{
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<QString>("prefixed");

    QTest::newRow("drive") << "C:\\staging\\output" << "\\\\?\\C:\\staging\\output";
    // Windows does not translate forward slashes in a prefixed path, so they have to be turned
    // beforehand.
    QTest::newRow("drive, forward slashes") << "D:/package/data" << "\\\\?\\D:\\package\\data";
    QTest::newRow("drive root") << "C:\\" << "\\\\?\\C:\\";
    // The two leading backslashes give way to \\?\UNC\, so \\server\download becomes
    // \\?\UNC\server\download.
    QTest::newRow("share") << "\\\\server\\download\\repository"
                           << "\\\\?\\UNC\\server\\download\\repository";
    QTest::newRow("share, forward slashes") << "//server/download/a.7z" << "\\\\?\\UNC\\server\\download\\a.7z";
    // Taken literally once prefixed, "a//b" would hold a folder without a name.
    QTest::newRow("doubled separators") << "C:/a//b" << "\\\\?\\C:\\a\\b";
    // A second pass must change nothing, or a path handed through two callers would carry two
    // prefixes.
    QTest::newRow("already prefixed") << "\\\\?\\C:\\x" << "\\\\?\\C:\\x";
    QTest::newRow("already prefixed share") << "\\\\?\\UNC\\s\\d" << "\\\\?\\UNC\\s\\d";
    QTest::newRow("device") << "\\\\.\\C:\\x" << "\\\\.\\C:\\x";
    QTest::newRow("object manager") << "\\??\\C:\\x" << "\\??\\C:\\x";
    // Not full: the system must make these full first.
    QTest::newRow("relative") << "staging\\output" << "staging\\output";
    // Without a backslash after the colon this means the current folder of drive C, so it is not a
    // full path.
    QTest::newRow("drive-relative") << "C:staging" << "C:staging";
    QTest::newRow("from the root of the drive") << "\\staging" << "\\staging";
    QTest::newRow("empty") << "" << "";
}

// Has no platform guard: the function works on text alone, so these rows run on other systems too.
void FilePathsTest::windowsPathsTakeTheLongPathPrefix()
{
    QFETCH(QString, fullPath);
    QFETCH(QString, prefixed);
    QCOMPARE(QString::fromStdWString(withLongPathPrefix(fullPath.toStdWString())), prefixed);
}

void FilePathsTest::longPathFormIsFullAndPrefixedOnWindows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("form");  // {cwd} stands for the working directory, with backslashes

    QTest::newRow("relative") << "a/b" << "{cwd}\\a\\b";
    QTest::newRow("with dots") << "a/./c/../b" << "{cwd}\\a\\b";
}

void FilePathsTest::longPathFormIsFullAndPrefixedOnWindows()
{
    QFETCH(QString, path);
    QFETCH(QString, form);
    const QString made = QString::fromStdWString(longPathForm(toFileSystemPath(path)).wstring());
#ifdef Q_OS_WIN
    // The prefix stops the system's own cleaning, so the form is cleaned first.
    form.replace(workingToken, QDir::toNativeSeparators(QDir::currentPath()));
    // The expected value comes from withLongPathPrefix, so it also fits a working directory on a
    // share. In D:\t, "a/b" gives \\?\D:\t\a\b.
    QCOMPARE(made, QString::fromStdWString(withLongPathPrefix(form.toStdWString())));
    // withLongPathPrefix returns a path that is not full unchanged, so the comparison alone could
    // pass with no prefix on either side.
    QVERIFY(made.startsWith(QLatin1String("\\\\?\\")));
#else
    // Elsewhere the path comes back as given, dots included: "a/./c/../b" is not cleaned.
    QCOMPARE(made, path);
#endif
}

// Starts a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FilePathsTest)
#include "tst_filepaths.moc"
