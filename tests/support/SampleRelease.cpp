/*
 * Lays out a miniature source tree, product build, plug-in share and tool folder below one folder,
 * so that a packaging run has real files to work on. The constructor writes them through
 * writeFile, and the path accessors join fixed relative names to m_folder without checking that
 * anything exists there. Order matters in two places: the source files are on disk before a
 * repository is made over them, and the tools object exists before installGit is called on it.
 */
#include "support/SampleRelease.h"

#include "support/GitRepository.h"
#include "support/LocalShare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray packageXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Package>\n"
    "    <DisplayName>Starlingcraft</DisplayName>\n"
    "    <Version>1.0.0</Version>\n"
    "    <ReleaseDate>2020-01-01</ReleaseDate>\n"
    "    <Default>true</Default>\n"
    "</Package>\n";

// What the real installer framework asks of a configuration: without a name
// binarycreator refuses to build, and a package without a release date makes
// the installer drop the whole repository and install nothing.
const QByteArray configXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Installer>\n"
    "    <Name>Starlingcraft</Name>\n"
    "    <Version>1.5</Version>\n"
    "    <Title>Starlingcraft</Title>\n"
    "    <Publisher>Starlingcraft</Publisher>\n"
    "    <TargetDir>@HomeDir@/Starlingcraft</TargetDir>\n"
    "</Installer>\n";

const QByteArray runtimePackageXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Package>\n"
    "    <DisplayName>RuntimeEnv</DisplayName>\n"
    "    <Version>1.0</Version>\n"
    "    <ReleaseDate>2020-01-01</ReleaseDate>\n"
    "    <Default>true</Default>\n"
    "</Package>\n";

} // namespace

SampleRelease::SampleRelease(const QString &folder)
    : m_folder(folder)
{
    const QString source = QStringLiteral("source/");
    writeFile(source + QStringLiteral("KORPA.pro"), "TEMPLATE = subdirs\n");
    writeFile(source + QStringLiteral("AuxiliaryProgram/Installer/config/config.xml"), configXml);
    writeFile(source + QStringLiteral("AuxiliaryProgram/Installer/packages/Starlingcraft/meta/package.xml"),
              packageXml);
    writeFile(source + QStringLiteral("AuxiliaryProgram/Installer/packages/Starlingcraft/data/readme.txt"));
    writeFile(source + QStringLiteral("AuxiliaryProgram/Installer/packages/RuntimeEnv/meta/package.xml"),
              runtimePackageXml);
    // The mixed case tells sort orders apart: a case-sensitive one gives Alpha, Gamma, beta, a
    // case-insensitive one Alpha, beta, Gamma.
    for (const char *name : {"Alpha.dll", "beta.dll", "Gamma.dll"})
        writeFile(source + QStringLiteral("3rdparty/win/bin/") + QLatin1String(name));
    // opencv_world452.dll and opencv_world452d.dll differ only in the d before the extension,
    // while pcl_commond.dll ends in a d and has no twin without it.
    for (const char *name : {"qv_devlnk64.dll", "qv_devlnk64.sys", "opencv_world452.dll", "opencv_world452d.dll",
                             "pcl_commond.dll", "tensorflow.dll"})
        writeFile(source + QStringLiteral("3rdparty/win/bin/RuntimeEnv/") + QLatin1String(name));
    writeFile(source + QStringLiteral("translations/starlingcraft_zh.qm"));
    writeFile(source + QStringLiteral("translations/starlingcraft_zh.ts"));
    writeFile(source + QStringLiteral("Starlingcraft/SimulatorCameraData/camera1.dat"));


    writeFile(QStringLiteral("build/Starlingcraft/release/Starlingcraft.exe"));
    writeFile(QStringLiteral("build/Starlingcraft/release/Starlingcraft.pdb"));
    // This content differs from both copies on the share, so reading a packaged OutlineTracker.dll
    // tells which of the three it came from. EdgeFinder.dll has no copy there.
    writeFile(QStringLiteral("build/Starlingcraft/Plugins/Processors/OutlineTracker.dll"), "build copy");
    writeFile(QStringLiteral("build/Starlingcraft/Plugins/Processors/EdgeFinder.dll"));
    writeFile(QStringLiteral("build/AuxiliaryProgram/PhotoScrubber/release/PhotoScrubber.exe"));

    // The V1.5 folder matches the 1.5 in configXml and the start of versionString(); a change to
    // one has to be carried to the others.
    const QString share = QStringLiteral("share-host/upload/KORPA/定位插件/V1.5/");
    writeFile(share + QStringLiteral("build-1/OutlineTracker.dll"), "share build 1");
    writeFile(share + QStringLiteral("build-2/OutlineTracker.dll"), "share build 2");

    m_tools = std::make_unique<StandInTools>(QDir(m_folder).filePath(QStringLiteral("tools")));
    writeFile(QStringLiteral("tools/qt-bin/Qt5Concurrent.dll"));

    m_realRepository = GitRepository::available();
    if (m_realRepository) {
        GitRepository repository(sourceTree());
        repository.commitFile(QStringLiteral("README.txt"), "sample\n", QStringLiteral("Sample source tree"));
        // With the newest commit tagged, git describe can answer with the bare name; a commit on
        // top would add a count and a hash to it.
        repository.tag(QStringLiteral("2.3.4"));
    } else {
        // Without git (a Windows test machine) a stand-in answers for the
        // repository; the version query's own tests use the real one.
        m_tools->installGit();
        writeFile(source + QStringLiteral(".git/describe"), "2.3.4\n");
    }
}

QString SampleRelease::sourceTree() const
{
    return QDir(m_folder).filePath(QStringLiteral("source"));
}

QString SampleRelease::projectFile() const
{
    return QDir(sourceTree()).filePath(QStringLiteral("KORPA.pro"));
}

QString SampleRelease::productFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("build/Starlingcraft/release"));
}

QString SampleRelease::productExecutable() const
{
    return QDir(productFolder()).filePath(QStringLiteral("Starlingcraft.exe"));
}

QString SampleRelease::stagingFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("staging"));
}

QString SampleRelease::pluginServer() const
{
    return localShareServer(QDir(m_folder).filePath(QStringLiteral("share-host")));
}

// The same folder as share in the constructor, without the trailing slash; the two literals have
// to change together.
QString SampleRelease::pluginShareFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("share-host/upload/KORPA/定位插件/V1.5"));
}

// Replaces the whole content of a file already there, so a test can call it again to alter the
// sample. An absolute path would pass through QDir::filePath unchanged and land outside the
// sample.
void SampleRelease::writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = QDir(m_folder).filePath(relativePath);
    // QFile creates no folders, so opening would fail without this; mkpath also succeeds where the
    // folder exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
