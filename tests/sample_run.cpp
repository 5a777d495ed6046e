// Shows one whole packaging run without Windows: makes a sample release in a
// temporary folder, drives the real window offscreen with stand-ins for the
// Windows tools, and prints the log console and the trees the run left.
// Exits 0 only when the run ended with its success line.
//
//   sample_run [--keep]    --keep leaves the sample folder for a look around

#include "support/FileTimes.h"
#include "support/SampleRelease.h"
#include "support/SampleWindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const QString successLine = QStringLiteral("打包完成,可上传至服务器");

// Every file and folder below root, relative to it, in name order; folders
// end in "/" and files show their size.
QStringList treeOf(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        entries.append(info.isDir() ? relative + QLatin1Char('/')
                                    : QStringLiteral("%1  (%2 bytes)").arg(relative).arg(info.size()));
    }
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

void printSection(QTextStream &out, const QString &title, const QStringList &lines)
{
    out << "\n== " << title << " ==\n";
    if (lines.isEmpty())
        out << "(empty)\n";
    for (const QString &line : lines)
        out << line << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool keep = application.arguments().contains(QStringLiteral("--keep"));

    QTextStream out(stdout);
    out.setCodec("UTF-8");

    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        out << "cannot make a temporary folder\n";
        return 2;
    }
    temporary.setAutoRemove(!keep);

    SampleRelease sample(QDir(temporary.path()).filePath(QStringLiteral("sample")));
    // Both plug-in builds were made within the same moment; build-2 is meant
    // to be the newest one on the share.
    shiftLastModified(QDir(sample.pluginShareFolder()).filePath(QStringLiteral("build-1")), -3600);

    QStringList console;
    bool uploadEnabled = false;
    {
        SampleWindow window(sample);
        window.package();
        console = window.consoleLines();
        uploadEnabled = window.uploadEnabled();
    }

    out << "Sample release in " << sample.folder() << (keep ? " (kept)" : " (removed on exit)") << '\n';
    printSection(out, QStringLiteral("log console"), console);
    printSection(out, QStringLiteral("staging/output"), treeOf(QDir(sample.stagingFolder()).filePath(QStringLiteral("output"))));
    printSection(out, QStringLiteral("staging/packages/Starlingcraft/data (payload)"),
                 treeOf(QDir(sample.stagingFolder()).filePath(QStringLiteral("packages/Starlingcraft/data"))));

    const bool succeeded = !console.isEmpty() && console.constLast() == successLine && uploadEnabled;
    out << '\n' << (succeeded ? "The run ended with its success line." : "The run did NOT end with its success line.")
        << '\n';
    return succeeded ? 0 : 1;
}
