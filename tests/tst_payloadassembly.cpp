/*
 * Runs the steps that fill the payload folder of a staging tree and checks the outcome on disk and
 * in the log. A test builds a PayloadFixture, changes the sample release or the inputs where its
 * case needs it, and then calls assemble(), which makes a context, runs the steps and hands back
 * the failed ones. The log lines and the files in the payload folder are meaningful after that
 * call. The last test leaves the stage out and gives a made-up copy report straight to the
 * context.
 */
#include "fsutil/DirectoryCopy.h"
#include "packaging/PackagingContext.h"
#include "packaging/PayloadAssembly.h"
#include "support/FileTree.h"
#include "support/HeadlessRun.h"
#include "support/SampleRelease.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The sample release with its payload folder made, as the staging tree
// leaves it for this stage.
struct PayloadFixture
{
    PayloadFixture()
        : sample(folder.path())
        , inputs(HeadlessRun::inputsFor(sample))
    {
        QDir().mkpath(payloadFolder());
    }

    QString payloadFolder() const { return sample.stagingFolder() + QStringLiteral("/packages/Starlingcraft/data"); }
    QString payloadFile(const QString &name) const { return payloadFolder() + QLatin1Char('/') + name; }

    // The stage's failed steps.
    QStringList assemble()
    {
        // The context is made here and not in the constructor, so a test can still change inputs
        // between building the fixture and running the stage.
        PackagingContext context = run.contextFor(inputs);
        run.runSteps(payloadSteps(context));
        return context.failedSteps;
    }

    // The copy lines of the single files, in the order they were written.
    QStringList singleCopyLines() const
    {
        QStringList lines;
        for (const QString &line : run.logLines()) {
            // Copies out of a folder tree are logged with a relative path, single files with a
            // bare name, so the slash tells them apart: "copy Alpha.dll 1" is kept, a line with
            // "zh/part1.qm" is dropped.
            if (line.startsWith(QLatin1String("copy ")) && !line.contains(QLatin1Char('/')))
                lines.append(line);
        }
        return lines;
    }

    // The order of these members matters: they are initialised as declared, sample needs the path
    // of folder, and inputs are derived from sample.
    QTemporaryDir folder;
    SampleRelease sample;
    PackagingInputs inputs;
    HeadlessRun run;
};

// The order ignores case. Sorted by character code, "beta.dll" would come after "Gamma.dll". The
// closing 1 stands for a copy that was made, 0 for one that was not.
const QStringList runtimeBinaryLines{
    QStringLiteral("copy Alpha.dll 1"),
    QStringLiteral("copy beta.dll 1"),
    QStringLiteral("copy Gamma.dll 1"),
};

} // namespace

class PayloadAssemblyTest : public QObject
{
    Q_OBJECT

private slots:
    void singleFilesAreCopiedOnceInListOrder_data();
    void singleFilesAreCopiedOnceInListOrder();
    void runtimeBinariesComeByNameWithoutHiddenFilesOrRuntimeEnv();
    void onlyCompiledTranslationsAndDottedCameraDataArrive();
    void failedTreeCopiesAreNamedTheFirstTenThenCounted_data();
    void failedTreeCopiesAreNamedTheFirstTenThenCounted();
};

void PayloadAssemblyTest::singleFilesAreCopiedOnceInListOrder_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("failedSteps");

    // The lines for the executable and the symbol file differ between rows. The other four and the
    // runtime binaries are the same, so a row compares the whole list and would show a repeated,
    // lost or misplaced copy.
    const auto listLines = [](const char *exe, const char *pdb) {
        return QStringList{QLatin1String(exe),
                           QLatin1String(pdb),
                           QStringLiteral("copy PhotoScrubber.exe 1"),
                           QStringLiteral("copy Qt5Concurrent.dll 1"),
                           QStringLiteral("copy qv_devlnk64.dll 1"),
                           QStringLiteral("copy qv_devlnk64.sys 1")}
            + runtimeBinaryLines;
    };
    QTest::newRow("complete build")
        << QString() << listLines("copy Starlingcraft.exe 1", "copy Starlingcraft.pdb 1") << QStringList();
    // The expected lines equal those of the complete build, because the log and the payload use
    // the fixed name whatever the chosen file is called.
    QTest::newRow("executable chosen under another name")
        << QStringLiteral("other name") << listLines("copy Starlingcraft.exe 1", "copy Starlingcraft.pdb 1")
        << QStringList();
    // One missing file does not stop the list: its line ends in 0, it becomes a failed step, and
    // the copies after it still succeed.
    QTest::newRow("symbol file missing: a failed step")
        << QStringLiteral("no pdb") << listLines("copy Starlingcraft.exe 1", "copy Starlingcraft.pdb 0")
        << QStringList{QStringLiteral("copy Starlingcraft.pdb")};
    // The line ends in 0 as for a missing file, yet no failed step is expected, since the file in
    // the payload was left alone deliberately.
    QTest::newRow("executable already in the payload: kept on purpose")
        << QStringLiteral("template exe") << listLines("copy Starlingcraft.exe 0", "copy Starlingcraft.pdb 1")
        << QStringList();
}

void PayloadAssemblyTest::singleFilesAreCopiedOnceInListOrder()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, failedSteps);

    PayloadFixture fixture;
    if (situation == QLatin1String("other name")) {
        fixture.sample.writeFile(QStringLiteral("build/Starlingcraft/release/Starlingcraft-debug.exe"));
        fixture.inputs.productExecutable = fixture.sample.productFolder() + QStringLiteral("/Starlingcraft-debug.exe");
    } else if (situation == QLatin1String("no pdb")) {
        QVERIFY(QFile::remove(fixture.sample.productFolder() + QStringLiteral("/Starlingcraft.pdb")));
    } else if (situation == QLatin1String("template exe")) {
        // The file is closed, and its content flushed, when it goes out of scope at the end of
        // this branch, before the stage runs.
        QFile file(fixture.payloadFile(QStringLiteral("Starlingcraft.exe")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("from the template");
    }

    // This has to come first, because it is the call that fills the log and the payload folder
    // examined below.
    QCOMPARE(fixture.assemble(), failedSteps);

    QCOMPARE(fixture.singleCopyLines(), lines);
    const QByteArray executable = FileTree::readFile(fixture.payloadFile(QStringLiteral("Starlingcraft.exe")));
    // The content shows which file won: the template's text must survive, while in the other rows
    // the build's executable has arrived.
    QCOMPARE(executable, situation == QLatin1String("template exe") ? QByteArray("from the template") : QByteArray("x"));
    QCOMPARE(QFile::exists(fixture.payloadFile(QStringLiteral("Starlingcraft.pdb"))),
             situation != QLatin1String("no pdb"));
    // The deployment still follows, on the executable's fixed name.
    QCOMPARE(fixture.sample.tools().calls(QStringLiteral("windeployqt.exe")).size(), 1);
}

void PayloadAssemblyTest::runtimeBinariesComeByNameWithoutHiddenFilesOrRuntimeEnv()
{
    PayloadFixture fixture;
    // The leading dot makes the file hidden on Unix-like systems, although its extension matches
    // the other libraries.
    fixture.sample.writeFile(QStringLiteral("source/3rdparty/win/bin/.cache.dll"));

    fixture.assemble();

    // Skips the six lines that come before the runtime binaries: executable, symbol file and the
    // four fixed names. A copied hidden file would show up as an extra line here.
    QCOMPARE(fixture.singleCopyLines().mid(6), runtimeBinaryLines);
    const QStringList payload = FileTree::filesBelow(fixture.payloadFolder());
    QVERIFY(!payload.contains(QStringLiteral(".cache.dll")));
    QVERIFY(!QFile::exists(fixture.payloadFile(QStringLiteral("RuntimeEnv"))));
    // Only the two driver files are taken from RuntimeEnv.
    QVERIFY(payload.contains(QStringLiteral("qv_devlnk64.sys")));
    QVERIFY(!payload.contains(QStringLiteral("opencv_world452.dll")));
}

void PayloadAssemblyTest::onlyCompiledTranslationsAndDottedCameraDataArrive()
{
    PayloadFixture fixture;
    fixture.sample.writeFile(QStringLiteral("source/translations/de/starlingcraft_de.qm"));
    fixture.sample.writeFile(QStringLiteral("source/translations/de/starlingcraft_de.ts"));
    // A name without a dot. It must stay behind, while camera1.dat from the sample arrives.
    fixture.sample.writeFile(QStringLiteral("source/Starlingcraft/SimulatorCameraData/CALIBRATION"));

    fixture.assemble();

    // The paths are relative to the translations folder, so the subfolder "de" has to be kept. The
    // .ts source beside the .qm is absent. The extra parentheses keep the macro from splitting the
    // list at its comma.
    QCOMPARE(FileTree::filesBelow(fixture.payloadFile(QStringLiteral("translations"))),
             (QStringList{QStringLiteral("de/starlingcraft_de.qm"), QStringLiteral("starlingcraft_zh.qm")}));
    QCOMPARE(FileTree::filesBelow(fixture.payloadFile(QStringLiteral("SimulatorCameraData"))),
             QStringList{QStringLiteral("camera1.dat")});
}

void PayloadAssemblyTest::failedTreeCopiesAreNamedTheFirstTenThenCounted_data()
{
    QTest::addColumn<int>("failedFiles");
    QTest::addColumn<QStringList>("failedSteps");

    const auto named = [](int count) {
        QStringList steps;
        for (int i = 1; i <= count; ++i)
            steps.append(QStringLiteral("copy zh/part%1.qm").arg(i));
        return steps;
    };
    QTest::newRow("none") << 0 << QStringList();
    QTest::newRow("one") << 1 << named(1);
    QTest::newRow("ten, all named") << 10 << named(10);
    // Eleven entries are expected: ten names and one closing line. Its number is the total of 12,
    // not the 2 files left unnamed.
    QTest::newRow("twelve: ten named, then the count")
        << 12 << named(10) + QStringList{QStringLiteral("共12个文件复制失败")};
}

void PayloadAssemblyTest::failedTreeCopiesAreNamedTheFirstTenThenCounted()
{
    QFETCH(int, failedFiles);
    QFETCH(QStringList, failedSteps);

    PayloadFixture fixture;
    // The report is filled by hand, which gives an exact number of failures without having to
    // provoke them on disk. With 0 files it stays empty and must add no step.
    PackagingContext context = fixture.run.contextFor(fixture.inputs);
    CopyReport report;
    for (int i = 1; i <= failedFiles; ++i)
        report.failures.append(QStringLiteral("zh/part%1.qm").arg(i));

    context.recordCopyFailures(report);

    QCOMPARE(context.failedSteps, failedSteps);
}

QTEST_GUILESS_MAIN(PayloadAssemblyTest)
#include "tst_payloadassembly.moc"
