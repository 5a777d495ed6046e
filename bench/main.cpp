// Measures the tool's own work (tree copies, emptying, the console, tool
// output streaming) against the system's tools doing the same, and prints
// one table. Numbers are for reading, never for passing or failing; the run
// fails only when a case did not do its work (files not copied, output lost).
//
//   release_assistant_bench           full sizes, several repetitions
//   release_assistant_bench --tiny    tiny sizes, once: shows that every case still runs
//   release_assistant_bench --only files|upload|console|streaming|installers|archives|responsiveness|hashing
//   release_assistant_bench --qtifw <archive>   the installer framework's Linux
//                                               tools (default: the build's)

#include "ConsoleBench.h"
#include "FileTreeBench.h"
#include "HashingBench.h"
#include "InstallerBench.h"
#include "ResponsivenessBench.h"
#include "ResultTable.h"
#include "StreamingBench.h"
#include "UploadBench.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

int main(int argc, char *argv[])
{
    // Measured offscreen unless told otherwise, so a run never opens windows
    // on someone's desktop.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String(ConsoleBench::longConsoleChildOption))
        return ConsoleBench::runLongConsoleChild(arguments.value(1).toInt(), arguments.value(2).toInt());
    if (arguments.value(0) == QLatin1String(ResponsivenessBench::windowStreamChildOption))
        return ResponsivenessBench::runWindowStreamChild(arguments.value(1), arguments.value(2).toInt());

    const bool tiny = arguments.contains(QStringLiteral("--tiny"));
    const int onlyAt = arguments.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt >= 0 ? arguments.value(onlyAt + 1) : QString();
    const auto wanted = [&](const QString &group) { return only.isEmpty() || only == group; };
    const BenchSizes sizes = tiny ? BenchSizes::tinySizes() : BenchSizes::full();
    const int archiveAt = arguments.indexOf(QStringLiteral("--qtifw"));
    // Resolved before the benchmark moves into its own working folder.
    const QString frameworkArchive = QFileInfo(archiveAt >= 0 ? arguments.value(archiveAt + 1)
                                                              : QString::fromUtf8(RELEASE_ASSISTANT_QTIFW_ARCHIVE))
                                         .absoluteFilePath();

    QTemporaryDir workFolder;
    if (!workFolder.isValid()) {
        QTextStream(stderr) << "bench: cannot make a temporary folder\n";
        return 1;
    }
#ifdef Q_OS_WIN
    const QString linePrinter = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_line_printer.exe");
#else
    const QString linePrinter = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_line_printer");
#endif
    // The window reads settings.ini from the working folder; it must not find
    // the operator's.
    QDir::setCurrent(workFolder.path());

    ResultTable table(!tiny);
    if (wanted(QStringLiteral("files")))
        FileTreeBench(workFolder.path(), sizes, table).run();
    if (wanted(QStringLiteral("upload")))
        UploadBench(workFolder.path(), sizes, table).run();
    if (wanted(QStringLiteral("console")))
        ConsoleBench(sizes, table).run();
    if (wanted(QStringLiteral("streaming"))) {
        if (QFileInfo(linePrinter).isExecutable())
            StreamingBench(linePrinter, sizes, table).run();
        else
            table.addProblem(QStringLiteral("%1 is missing; streaming not measured").arg(linePrinter));
    }
    if (wanted(QStringLiteral("responsiveness"))) {
        if (QFileInfo(linePrinter).isExecutable())
            ResponsivenessBench(workFolder.path(), linePrinter, sizes, table).run();
        else
            table.addProblem(QStringLiteral("%1 is missing; responsiveness not measured").arg(linePrinter));
    }
    if (wanted(QStringLiteral("hashing")))
        HashingBench(workFolder.path(), sizes, table).run();
    if (wanted(QStringLiteral("installers")) || wanted(QStringLiteral("archives"))) {
        InstallerBench installers(workFolder.path(), frameworkArchive, sizes, table);
        if (wanted(QStringLiteral("installers")))
            installers.run();
        if (wanted(QStringLiteral("archives")))
            installers.runArchiveParts();
    }

    QTextStream out(stdout);
    out << (tiny ? "Tiny sizes, one repetition: these numbers judge nothing.\n"
                 : "Medians; ratios are ours / yardstick from this run (lower is better).\n")
        << "Qt " << qVersion() << ", platform " << QGuiApplication::platformName() << ", "
        << QThread::idealThreadCount() << " cores; trees in " << workFolder.path() << " ("
        << QStorageInfo(workFolder.path()).fileSystemType() << ")\n\n";
    out.flush();
    table.print();
    return table.hasProblems() ? 1 : 0;
}
