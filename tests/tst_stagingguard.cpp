#include "packaging/StagingGuard.h"
#include "support/FileTree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <system_error>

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
//   link-to-src -> src, link-to-work -> work, shallow -> deep/er/dir,
//   link-to-elsewhere -> elsewhere
class Machine
{
public:
    Machine()
    {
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
        QDir().mkpath(root + QStringLiteral("/deep/er/dir"));
        m_linksMade = link(QStringLiteral("src"), QStringLiteral("link-to-src"))
            && link(QStringLiteral("work"), QStringLiteral("link-to-work"))
            && link(QStringLiteral("deep/er/dir"), QStringLiteral("shallow"))
            && link(QStringLiteral("elsewhere"), QStringLiteral("link-to-elsewhere"));
    }

    bool linksMade() const { return m_linksMade; }

    QString path(QString text) const { return text.replace(top, m_folder.path()); }

    ProtectedFolders folders(const QString &sourceTree) const
    {
        return {path(sourceTree),
                path(QStringLiteral("{top}/build/Starlingcraft/release/../..")),
                {path(QStringLiteral("{top}/build/Starlingcraft/release")),
                 path(QStringLiteral("{top}/build/Starlingcraft/Plugins"))},
                path(QStringLiteral("{top}/qt/bin")),
                path(QStringLiteral("{top}/qtifw/bin")),
                path(QStringLiteral("{top}/work")),
                path(QStringLiteral("{top}/program")),
                path(QStringLiteral("{top}/home"))};
    }

private:
    bool link(const QString &target, const QString &name) const
    {
        std::error_code error;
        std::filesystem::create_directory_symlink(
            std::filesystem::u8path((m_folder.path() + QLatin1Char('/') + target).toStdString()),
            std::filesystem::u8path((m_folder.path() + QLatin1Char('/') + name).toStdString()), error);
        return !error;
    }

    QTemporaryDir m_folder;
    bool m_linksMade = false;
};

} // namespace

class StagingGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void stagingFolderIsJudgedWhereItReallyLeads_data();
    void stagingFolderIsJudgedWhereItReallyLeads();
};

void StagingGuardTest::stagingFolderIsJudgedWhereItReallyLeads_data()
{
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QString>("sourceTree");
    QTest::addColumn<bool>("needsLinks");
    QTest::addColumn<StagingVerdict>("verdict");

    const QString source = QStringLiteral("{top}/src");
    const auto row = [&](const char *name, const QString &staging, StagingVerdict verdict) {
        QTest::newRow(name) << staging << source << staging.contains(QLatin1String("link")) << verdict;
    };
    const auto linkRow = [&](const char *name, const QString &staging, StagingVerdict verdict) {
        QTest::newRow(name) << staging << source << true << verdict;
    };

    row("empty", QString(), StagingVerdict::NotSet);
    row("root", QStringLiteral("/"), StagingVerdict::Unsafe);
    // The file system stays at the root however often ".." climbs above it.
    row("root climbed above", QStringLiteral("/.."), StagingVerdict::Unsafe);
    row("relative path climbing above the root", QStringLiteral("../").repeated(40), StagingVerdict::Unsafe);
    row("the fixture, which holds everything", QStringLiteral("{top}"), StagingVerdict::Unsafe);
    row("a new folder beside the others", QStringLiteral("{top}/staging"), StagingVerdict::Safe);
    row("an existing folder of its own", QStringLiteral("{top}/elsewhere"), StagingVerdict::Safe);
    row("a sibling that shares the source tree's name", QStringLiteral("{top}/src-staging"), StagingVerdict::Safe);

    row("the source tree", QStringLiteral("{top}/src"), StagingVerdict::Unsafe);
    row("the source tree by a detour", QStringLiteral("{top}/build/../src/./"), StagingVerdict::Unsafe);
    row("the installer templates inside the source tree", QStringLiteral("{top}/src/AuxiliaryProgram/Installer"),
        StagingVerdict::Unsafe);
    row("a new folder inside the source tree", QStringLiteral("{top}/src/staging"), StagingVerdict::Unsafe);
    row("the product build", QStringLiteral("{top}/build"), StagingVerdict::Unsafe);
    row("a folder holding the product", QStringLiteral("{top}/build/Starlingcraft"), StagingVerdict::Unsafe);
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
    row("a new folder in the home folder", QStringLiteral("{top}/home/staging"), StagingVerdict::Safe);

    linkRow("a link to the source tree", QStringLiteral("{top}/link-to-src"), StagingVerdict::Unsafe);
    linkRow("a folder inside the source tree through a link",
            QStringLiteral("{top}/link-to-src/AuxiliaryProgram/Installer"), StagingVerdict::Unsafe);
    linkRow("a link to the working folder", QStringLiteral("{top}/link-to-work"), StagingVerdict::Unsafe);
    // Taken as text, the three ".." climb out of the fixture; the file
    // system climbs from where the link leads, back to the fixture's src.
    linkRow("the source tree by dot-dots after a link", QStringLiteral("{top}/shallow/../../../src"),
            StagingVerdict::Unsafe);
    linkRow("a link to a folder of its own", QStringLiteral("{top}/link-to-elsewhere"), StagingVerdict::Safe);
    QTest::newRow("the real source tree, the project chosen through a link")
        << QStringLiteral("{top}/src") << QStringLiteral("{top}/link-to-src") << true << StagingVerdict::Unsafe;

#ifdef Q_OS_WIN
    row("the source tree in other letter case", QStringLiteral("{top}/SRC"), StagingVerdict::Unsafe);
    row("a drive", QStringLiteral("D:/"), StagingVerdict::Unsafe);
    row("a server", QStringLiteral("//build-server"), StagingVerdict::Unsafe);
    row("the top of a share", QStringLiteral("//build-server/packages/"), StagingVerdict::Unsafe);
    row("a folder on a share", QStringLiteral("//build-server/packages/staging"), StagingVerdict::Safe);
#else
    row("root spelled with doubled slashes", QStringLiteral("//"), StagingVerdict::Unsafe);
    row("the source tree in other letter case", QStringLiteral("{top}/SRC"), StagingVerdict::Safe);
#endif
}

void StagingGuardTest::stagingFolderIsJudgedWhereItReallyLeads()
{
    QFETCH(QString, staging);
    QFETCH(QString, sourceTree);
    QFETCH(bool, needsLinks);
    QFETCH(StagingVerdict, verdict);

    const Machine machine;
    if (needsLinks && !machine.linksMade())
        QSKIP("this file system or user cannot make symbolic links");

    QCOMPARE(judgeStagingFolder(machine.path(staging), machine.folders(sourceTree)), verdict);
}

QTEST_GUILESS_MAIN(StagingGuardTest)
#include "tst_stagingguard.moc"
