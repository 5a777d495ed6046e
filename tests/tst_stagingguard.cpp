/*
 * Tests judgeStagingFolder, which decides whether a folder may serve as the staging folder,
 * against a set of protected folders built for real on disk. Each test fills a table of path texts
 * with expected verdicts, and each row then gets a fresh Machine, a temporary folder tree that is
 * also made the process's working folder. The texts carry placeholders such as {top}, since the
 * temporary path is known only once a Machine exists. Relative paths in the tables therefore mean
 * something only while that Machine lives. Rows that need symbolic links, mounts or short names
 * are skipped where the system cannot provide them.
 */
#include "packaging/StagingGuard.h"
#include "support/FileTree.h"
#include "support/Mounts.h"
#include "support/ShortPathName.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <system_error>

// The test table stores its cells as meta-type values, so the verdict type has to be declared
// before addColumn and QFETCH use it. The declaration must stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(StagingVerdict)

namespace {

// Stands for the fixture's folder in the table's paths.
const QString top = QStringLiteral("{top}");

// A machine in miniature, every protected folder real, and links that lead
// into them the way an operator's shortcuts would:
//   src/                      the source tree (KORPA.pro, the installer templates)
//   build/Starlingcraft/release  the product; build/ is the product build
//   qt/bin, qtifw/bin         the tool folders
//   work/                     the working folder, with settings.ini
//   program/, home/           the running program's folder, the home folder
//   deep/er/dir/              a folder three levels down
//   plugins/upload/KORPA/定位插件/V1.5  the plug-in share folder
//   releases/download/repository       the release share folder
//   home/.cache/archives       the archive cache, inside the home folder
//   link-to-src -> src, link-to-work -> work, shallow -> deep/er/dir,
//   link-to-elsewhere -> elsewhere
// The process works in work/ while the machine exists, as the tool does in
// the folder of its settings.
class Machine
{
public:
    Machine()
    {
        // QTemporaryDir gives an absolute path, so everything built from root stays valid after
        // the working folder changes below.
        const QString root = m_folder.path();
        FileTree::writeFile(root, QStringLiteral("src/KORPA.pro"));
        FileTree::writeFile(root, QStringLiteral("src/AuxiliaryProgram/Installer/config/config.xml"));
        FileTree::writeFile(root, QStringLiteral("build/Starlingcraft/release/Starlingcraft.exe"));
        FileTree::writeFile(root, QStringLiteral("qt/bin/windeployqt.exe"));
        FileTree::writeFile(root, QStringLiteral("qtifw/bin/binarycreator.exe"));
        FileTree::writeFile(root, QStringLiteral("work/settings.ini"));
        FileTree::writeFile(root, QStringLiteral("program/release-assistant"));
        FileTree::writeFile(root, QStringLiteral("home/notes.txt"));
        FileTree::writeFile(root, QStringLiteral("elsewhere/old-staging.txt"));
        // The folder name in Chinese characters makes the share rows also check that non-ASCII
        // paths survive being resolved and compared.
        FileTree::writeFile(root, QStringLiteral("plugins/upload/KORPA/定位插件/V1.5/2026-12-01/OutlineTracker.dll"));
        FileTree::writeFile(root, QStringLiteral("releases/download/repository/Updates.xml"));
        // The archive cache and the deep folder hold no files, so they are made directly. Both
        // must exist before the links, because one link leads to deep/er/dir.
        QDir().mkpath(root + QStringLiteral("/home/.cache/archives"));
        QDir().mkpath(root + QStringLiteral("/deep/er/dir"));
        // The chain stops at the first link that fails, so false means at least one is missing and
        // the later ones were not tried. All rows that need links are then skipped together.
        m_linksMade = link(QStringLiteral("src"), QStringLiteral("link-to-src"))
            && link(QStringLiteral("work"), QStringLiteral("link-to-work"))
            && link(QStringLiteral("deep/er/dir"), QStringLiteral("shallow"))
            && link(QStringLiteral("elsewhere"), QStringLiteral("link-to-elsewhere"));
        // Read before the next line changes it, otherwise the destructor would return to the
        // folder that is about to be deleted.
        m_previousFolder = QDir::currentPath();
        // Rows such as ".", ".." and "staging" are resolved from here: "." is work itself, ".." is
        // the fixture's top and "staging" is a new folder inside work.
        QDir::setCurrent(root + QStringLiteral("/work"));
    }

    // The destructor's body runs before the members are destroyed, so the process has left work/
    // by the time m_folder deletes the tree. Windows refuses to delete a folder that is some
    // process's working folder.
    ~Machine() { QDir::setCurrent(m_previousFolder); }
    // A Machine owns its folder and the process-wide working folder, and a second owner would
    // restore the latter twice. Two machines alive at once must likewise end in reverse order of
    // creation.
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    bool linksMade() const { return m_linksMade; }

    // The text is taken by value, so the replacement changes a copy and the table's row stays as
    // it was. Text without {top}, such as "/", "." or an empty string, comes back unchanged.
    QString path(QString text) const { return text.replace(top, m_folder.path()); }

    // The fixture's folder in the system's separators, for typed forms.
    QString nativePath(const QString &text) const { return QDir::toNativeSeparators(path(text)); }

    // The source tree is a parameter so that a row can name it through a link; the other folders
    // are the same for every row.
    ProtectedFolders folders(const QString &sourceTree) const
    {
        // The initializers are matched by position, so their order must follow the members of
        // ProtectedFolders. The second leaves its ".." unresolved on purpose of the test:
        // release/../.. under build/Starlingcraft leads to build. The Plugins entry names a folder
        // the constructor never makes, so a protected folder need not exist.
        return {path(sourceTree),
                path(QStringLiteral("{top}/build/Starlingcraft/release/../..")),
                {path(QStringLiteral("{top}/build/Starlingcraft/release")),
                 path(QStringLiteral("{top}/build/Starlingcraft/Plugins"))},
                path(QStringLiteral("{top}/qt/bin")),
                path(QStringLiteral("{top}/qtifw/bin")),
                path(QStringLiteral("{top}/work")),
                path(QStringLiteral("{top}/program")),
                path(QStringLiteral("{top}/home")),
                {path(QStringLiteral("{top}/plugins/upload/KORPA/定位插件/V1.5")),
                 path(QStringLiteral("{top}/releases/download/repository"))},
                path(QStringLiteral("{top}/home/.cache/archives"))};
    }

private:
    // Both ends are absolute, and the target must be a folder, as a directory link is made. The
    // error_code overload reports failure as a value instead of throwing, for instance where
    // Windows denies the user the right to make links.
    bool link(const QString &target, const QString &name) const
    {
        std::error_code error;
        // toStdString gives UTF-8, which u8path expects on every platform; a plain path built from
        // those bytes would be read in the local code page on Windows.
        std::filesystem::create_directory_symlink(
            std::filesystem::u8path((m_folder.path() + QLatin1Char('/') + target).toStdString()),
            std::filesystem::u8path((m_folder.path() + QLatin1Char('/') + name).toStdString()), error);
        return !error;
    }

    // Deletes the whole tree when the Machine is destroyed, so each row starts from an untouched
    // one.
    QTemporaryDir m_folder;
    bool m_linksMade = false;
    // The process's working folder before this Machine took it over, put back by the destructor.
    QString m_previousFolder;
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with _data first to
// fill its table. The names must stay paired, or the test runs without its rows.
class StagingGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void stagingFolderIsJudgedWhereItReallyLeads_data();
    void stagingFolderIsJudgedWhereItReallyLeads();
    void aMountedSecondNameIsJudgedByWhatItIs_data();
    void aMountedSecondNameIsJudgedByWhatItIs();
    void windowsFormsAreJudgedAsTheSystemOpensThem_data();
    void windowsFormsAreJudgedAsTheSystemOpensThem();
};

void StagingGuardTest::stagingFolderIsJudgedWhereItReallyLeads_data()
{
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QString>("sourceTree");
    QTest::addColumn<bool>("needsLinks");
    QTest::addColumn<StagingVerdict>("verdict");

    // Kept with its placeholder, because no Machine exists while the table is filled.
    const QString source = QStringLiteral("{top}/src");
    // The need for links is read from the text: "{top}/link-to-src" contains "link", "{top}/src"
    // does not. The check sees the placeholder, not the temporary path, so that path's own name
    // cannot affect it.
    const auto row = [&](const char *name, const QString &staging, StagingVerdict verdict) {
        QTest::newRow(name) << staging << source << staging.contains(QLatin1String("link")) << verdict;
    };
    // States the need for links outright, for paths whose text does not show it:
    // "{top}/shallow/../../../src" goes through a link yet lacks the word "link".
    const auto linkRow = [&](const char *name, const QString &staging, StagingVerdict verdict) {
        QTest::newRow(name) << staging << source << true << verdict;
    };

    row("empty", QString(), StagingVerdict::NotSet);
    row("root", QStringLiteral("/"), StagingVerdict::Unsafe);
    // The file system stays at the root however often ".." climbs above it.
    row("root climbed above", QStringLiteral("/.."), StagingVerdict::Unsafe);
    // Forty steps up are meant to outnumber the folders above work/, so the path ends at the root
    // wherever the temporary folder lies.
    row("relative path climbing above the root", QStringLiteral("../").repeated(40), StagingVerdict::Unsafe);
    row("the fixture, which holds everything", QStringLiteral("{top}"), StagingVerdict::Unsafe);
    row("a new folder beside the others", QStringLiteral("{top}/staging"), StagingVerdict::Safe);
    row("an existing folder of its own", QStringLiteral("{top}/elsewhere"), StagingVerdict::Safe);
    // Comparing the paths as bare text prefixes would put src-staging inside src; the comparison
    // has to end at a whole folder name.
    row("a sibling that shares the source tree's name", QStringLiteral("{top}/src-staging"), StagingVerdict::Safe);

    row("the source tree", QStringLiteral("{top}/src"), StagingVerdict::Unsafe);
    row("the source tree by a detour", QStringLiteral("{top}/build/../src/./"), StagingVerdict::Unsafe);
    row("the installer templates inside the source tree", QStringLiteral("{top}/src/AuxiliaryProgram/Installer"),
        StagingVerdict::Unsafe);
    row("a new folder inside the source tree", QStringLiteral("{top}/src/staging"), StagingVerdict::Unsafe);
    row("the product build", QStringLiteral("{top}/build"), StagingVerdict::Unsafe);
    row("a folder holding the product", QStringLiteral("{top}/build/Starlingcraft"), StagingVerdict::Unsafe);
    // The product build is protected itself, and so are folders holding it or the product, but a
    // new folder within it is allowed. The source tree, the shares and the archive cache are
    // stricter: anything inside them is refused.
    row("a new folder in the product build", QStringLiteral("{top}/build/staging"), StagingVerdict::Safe);
    row("the product's plug-ins, not built yet", QStringLiteral("{top}/build/Starlingcraft/Plugins"),
        StagingVerdict::Unsafe);
    row("the Qt bin folder", QStringLiteral("{top}/qt/bin"), StagingVerdict::Unsafe);
    row("above the installer framework's bin folder", QStringLiteral("{top}/qtifw"), StagingVerdict::Unsafe);
    row("the working folder", QStringLiteral("{top}/work"), StagingVerdict::Unsafe);
    row("the working folder, relative", QStringLiteral("."), StagingVerdict::Unsafe);
    row("above the working folder, relative", QStringLiteral(".."), StagingVerdict::Unsafe);
    row("a new folder in the working folder, relative", QStringLiteral("staging"), StagingVerdict::Safe);
    row("the program's folder", QStringLiteral("{top}/program"), StagingVerdict::Unsafe);
    row("the home folder", QStringLiteral("{top}/home"), StagingVerdict::Unsafe);
    // The home folder follows the looser rule too, as does the working folder: refused itself, but
    // open to a new folder inside.
    row("a new folder in the home folder", QStringLiteral("{top}/home/staging"), StagingVerdict::Safe);
    row("the plug-in share folder", QStringLiteral("{top}/plugins/upload/KORPA/定位插件/V1.5"), StagingVerdict::Unsafe);
    row("a folder above the plug-in share folder", QStringLiteral("{top}/plugins/upload"), StagingVerdict::Unsafe);
    row("a new folder inside the plug-in share folder",
        QStringLiteral("{top}/plugins/upload/KORPA/定位插件/V1.5/staging"), StagingVerdict::Unsafe);
    row("the release share's repository", QStringLiteral("{top}/releases/download/repository"),
        StagingVerdict::Unsafe);
    row("the release share", QStringLiteral("{top}/releases/download"), StagingVerdict::Unsafe);
    row("a new folder inside the release repository", QStringLiteral("{top}/releases/download/repository/next"),
        StagingVerdict::Unsafe);
    row("a new folder beside the release share", QStringLiteral("{top}/releases/staging"), StagingVerdict::Safe);
    row("the archive cache", QStringLiteral("{top}/home/.cache/archives"), StagingVerdict::Unsafe);
    row("a folder holding the archive cache", QStringLiteral("{top}/home/.cache"), StagingVerdict::Unsafe);
    row("a new folder inside the archive cache", QStringLiteral("{top}/home/.cache/archives/staging"),
        StagingVerdict::Unsafe);
    row("a new folder beside the archive cache", QStringLiteral("{top}/home/.cache/staging"), StagingVerdict::Safe);

    linkRow("a link to the source tree", QStringLiteral("{top}/link-to-src"), StagingVerdict::Unsafe);
    linkRow("a folder inside the source tree through a link",
            QStringLiteral("{top}/link-to-src/AuxiliaryProgram/Installer"), StagingVerdict::Unsafe);
    linkRow("a link to the working folder", QStringLiteral("{top}/link-to-work"), StagingVerdict::Unsafe);
    // Taken as text, the three ".." climb out of the fixture; the file
    // system climbs from where the link leads, back to the fixture's src.
    linkRow("the source tree by dot-dots after a link", QStringLiteral("{top}/shallow/../../../src"),
            StagingVerdict::Unsafe);
    linkRow("a link to a folder of its own", QStringLiteral("{top}/link-to-elsewhere"), StagingVerdict::Safe);
    // Written without the helpers because they fix the source tree to {top}/src. Here the link is
    // on the protected side, so resolving only the staging path would miss the match.
    QTest::newRow("the real source tree, the project chosen through a link")
        << QStringLiteral("{top}/src") << QStringLiteral("{top}/link-to-src") << true << StagingVerdict::Unsafe;

#ifdef Q_OS_WIN
    row("the source tree in other letter case", QStringLiteral("{top}/SRC"), StagingVerdict::Unsafe);
    row("a drive", QStringLiteral("D:/"), StagingVerdict::Unsafe);
    row("a server", QStringLiteral("//build-server"), StagingVerdict::Unsafe);
    row("the top of a share", QStringLiteral("//build-server/packages/"), StagingVerdict::Unsafe);
    // One level below the top of the share is enough to be accepted, while the server and the
    // share's own top count as roots.
    row("a folder on a share", QStringLiteral("//build-server/packages/staging"), StagingVerdict::Safe);
#else
    row("root spelled with doubled slashes", QStringLiteral("//"), StagingVerdict::Unsafe);
    // Where letter case counts, SRC is a different folder that does not exist yet, so it is judged
    // like any new folder beside the others.
    row("the source tree in other letter case", QStringLiteral("{top}/SRC"), StagingVerdict::Safe);
#endif
}

void StagingGuardTest::stagingFolderIsJudgedWhereItReallyLeads()
{
    QFETCH(QString, staging);
    QFETCH(QString, sourceTree);
    QFETCH(bool, needsLinks);
    QFETCH(StagingVerdict, verdict);

    // Must outlive the judgement below, which reads the folders on disk and resolves relative rows
    // from the working folder it set.
    const Machine machine;
    // Skips this row only; rows without links still run on the same system.
    if (needsLinks && !machine.linksMade())
        QSKIP("this file system or user cannot make symbolic links");

    QCOMPARE(judgeStagingFolder(machine.path(staging), machine.folders(sourceTree)), verdict);
}

// Says how the second name comes about: Bind shows an existing folder at the mount point, Tmpfs
// puts a new, empty file system there.
enum class MountKind { Bind, Tmpfs };
Q_DECLARE_METATYPE(MountKind)

void StagingGuardTest::aMountedSecondNameIsJudgedByWhatItIs_data()
{
    QTest::addColumn<MountKind>("kind");
    QTest::addColumn<QString>("mounted");  // what appears at {top}/elsewhere/mnt
    QTest::addColumn<QString>("staging");
    QTest::addColumn<StagingVerdict>("verdict");

    // The mount point lies in elsewhere, which the first table judges Safe, so an Unsafe verdict
    // can come only from what is mounted there.
    const QString mountPoint = QStringLiteral("{top}/elsewhere/mnt");
    QTest::newRow("a bind mount of the source tree")
        << MountKind::Bind << QStringLiteral("{top}/src") << mountPoint << StagingVerdict::Unsafe;
    QTest::newRow("a new folder inside a bind mount of the source tree")
        << MountKind::Bind << QStringLiteral("{top}/src") << mountPoint + QStringLiteral("/staging")
        << StagingVerdict::Unsafe;
    // build/.. is the fixture's top, so the mount shows the whole machine, with every protected
    // folder below it. The staging path itself gives no sign of that.
    QTest::newRow("a bind mount of a folder above the product build")
        << MountKind::Bind << QStringLiteral("{top}/build/..") << mountPoint << StagingVerdict::Unsafe;
    QTest::newRow("a bind mount of the plug-in share folder")
        << MountKind::Bind << QStringLiteral("{top}/plugins/upload/KORPA/定位插件/V1.5") << mountPoint
        << StagingVerdict::Unsafe;
    // The folder deep holds nothing protected, which shows that being a bind mount is not in
    // itself a reason to refuse.
    QTest::newRow("a bind mount of a folder of its own")
        << MountKind::Bind << QStringLiteral("{top}/deep") << mountPoint << StagingVerdict::Safe;
    // The mounted column stays empty, since this kind of mount has no source folder.
    QTest::newRow("a file system of its own") << MountKind::Tmpfs << QString() << mountPoint << StagingVerdict::Safe;
}

void StagingGuardTest::aMountedSecondNameIsJudgedByWhatItIs()
{
    QFETCH(MountKind, kind);
    QFETCH(QString, mounted);
    QFETCH(QString, staging);
    QFETCH(StagingVerdict, verdict);

    const Machine machine;
    const QString mountPoint = machine.path(QStringLiteral("{top}/elsewhere/mnt"));
    // A mount needs an existing folder to sit on, and the Machine makes only elsewhere, not mnt.
    QVERIFY(QDir().mkpath(mountPoint));
    // Receives the reason when a mount cannot be made, to be shown as the skip message.
    QString why;
    // Declared after machine, so it is destroyed first, before the temporary tree is deleted. In
    // the other order the deletion could run with the second name still in place.
    const std::unique_ptr<TestMount> mount = kind == MountKind::Bind
        ? TestMount::bind(machine.path(mounted), mountPoint, why)
        : TestMount::tmpfs(mountPoint, 64, why);
    if (!mount)
        QSKIP(qPrintable(why));

    QCOMPARE(judgeStagingFolder(machine.path(staging), machine.folders(QStringLiteral("{top}/src"))), verdict);
}

void StagingGuardTest::windowsFormsAreJudgedAsTheSystemOpensThem_data()
{
    QTest::addColumn<QString>("staging");
    QTest::addColumn<StagingVerdict>("verdict");

#ifdef Q_OS_WIN
    const Machine machine;  // only for the fixture's path, which every machine shares
    // Only the first two characters are kept, such as "C:". This Machine is gone before the rows
    // run, so the rest of its path must not enter the table.
    const QString drive = machine.path(top).left(2);
    // The working folder is {top}/work: "C:..\src" is the source tree.
    QTest::newRow("drive-relative") << drive + QStringLiteral("..\\src") << StagingVerdict::Unsafe;
    // With no slash after the colon, the path starts from the working folder on that drive, so
    // these rows depend on the Machine having set it to work.
    QTest::newRow("drive-relative, forward slashes") << drive + QStringLiteral("../src") << StagingVerdict::Unsafe;
    QTest::newRow("drive-relative, a folder of its own")
        << drive + QStringLiteral("../elsewhere/staging") << StagingVerdict::Safe;
    // {native} stands for the fixture's path with backslashes, filled in by the test, so that the
    // whole path reads as someone on Windows would type it.
    QTest::newRow("a device path") << QStringLiteral("\\\\.\\{native}\\src") << StagingVerdict::Unsafe;
    QTest::newRow("a device path, forward slashes") << QStringLiteral("//./{top}/src") << StagingVerdict::Unsafe;
    // Windows takes a path after this prefix almost literally and does not turn forward slashes
    // into backslashes, hence {native} and not {top}.
    QTest::newRow("a long-path form") << QStringLiteral("\\\\?\\{native}\\src") << StagingVerdict::Unsafe;
    // Not guessed: the tool cannot tell where every device form leads.
    QTest::newRow("a device path to a folder of its own")
        << QStringLiteral("//./{top}/elsewhere") << StagingVerdict::Unsafe;
    // The name NUL means a device in Windows, not a folder to be made. Its parent, elsewhere, is
    // Safe in the first table, so the last part alone decides.
    QTest::newRow("a reserved device name") << QStringLiteral("{top}/elsewhere/NUL") << StagingVerdict::Unsafe;
    // Windows drops dots and blanks at the end of a name when it opens a path, so "src.." and "src
    // " both open src.
    QTest::newRow("trailing dots") << QStringLiteral("{top}/src..") << StagingVerdict::Unsafe;
    QTest::newRow("trailing blanks") << QStringLiteral("{top}/src  ") << StagingVerdict::Unsafe;
    QTest::newRow("the short 8.3 name") << QStringLiteral("{short}/src") << StagingVerdict::Unsafe;
#else
    // A skip in the data slot skips the whole test, so the test slot below can be empty on other
    // systems.
    QSKIP("drive letters, device paths and short names are Windows' own");
#endif
}

void StagingGuardTest::windowsFormsAreJudgedAsTheSystemOpensThem()
{
#ifdef Q_OS_WIN
    QFETCH(QString, staging);
    QFETCH(StagingVerdict, verdict);

    const Machine machine;
    // The short name belongs to this Machine's own folder, so it can be looked up only now and not
    // while the table is filled.
    if (staging.contains(QLatin1String("{short}"))) {
        const QString shortTop = QString::fromStdWString(shortPathNameOf(machine.nativePath(top).toStdWString()));
        // An empty result or one equal to the long path leaves no second name to test, and the row
        // would merely repeat the plain source tree.
        if (shortTop.isEmpty() || shortTop == machine.nativePath(top))
            QSKIP("this volume gives the fixture's folder no short name");
        staging.replace(QLatin1String("{short}"), shortTop);
    }
    // Does nothing for rows without the placeholder; {top} is filled in afterwards by path() in
    // the next line.
    staging.replace(QLatin1String("{native}"), machine.nativePath(top));
    QCOMPARE(judgeStagingFolder(machine.path(staging), machine.folders(QStringLiteral("{top}/src"))), verdict);
#endif
}

// Supplies main() with a core application and no display, which is enough for tests on files. The
// moc file is included below because the class with Q_OBJECT is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(StagingGuardTest)
#include "tst_stagingguard.moc"
