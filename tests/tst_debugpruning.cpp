/*
 * Runs pruneDebugLibraries on temporary folders and compares its log with the files left on disk.
 * The decision rests on the file name alone, through a list of exact names and a pattern for pcl
 * and vtk debug builds. Removal goes on past a file that can't be deleted, and the names of such
 * files are returned to the caller.
 */
#include "fsutil/DebugFilePruning.h"
#include "support/CollectingLog.h"
#include "support/FileTree.h"
#include "support/ImmutableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using FileTree::entries;
using FileTree::writeFile;

class DebugPruningTest : public QObject
{
    Q_OBJECT

private slots:
    void pruningDecidesByFileName_data();
    void pruningDecidesByFileName();
    void pruningLogsRemovalsInNameOrderAndStaysInTheFolder();
    void refusedRemovalIsReportedAsFailed();
    void readOnlyLibraryIsStillRemoved();
    void pruningAMissingFolderDoesNothing();
};

// The rows pin two rules with different treatment of case: listed names must match exactly, while
// the pcl and vtk pattern ignores case.
void DebugPruningTest::pruningDecidesByFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("removed");

    // Most of these names have no debug suffix, so only the list can select them.
    const char *const listed[] = {
        "mkldnn.dll",
        "mklml.dll",
        "nvinfer.dll",
        "nvinfer_builder_resource.dll",
        "nvinfer_dispatch.dll",
        "nvinfer_lean.dll",
        "nvinfer_plugin.dll",
        "onnxruntime.dll",
        "onnxruntime_providers_cuda.dll",
        "onnxruntime_providers_shared.dll",
        "onnxruntime_providers_tensorrt.dll",
        "paddle_inference_cpu.dll",
        "paddle2onnx.dll",
        "tensorflow.dll",
        "tensorflow_cc_cpu.dll",
        "opencv_world452d.dll",
    };
    for (const char *name : listed)
        QTest::newRow(name) << QString(name) << true;

    // Starts with pcl and ends in d.dll, so it goes; pcl_common.dll lacks the d before the
    // extension and stays.
    QTest::newRow("pcl debug build") << "pcl_commond.dll" << true;
    QTest::newRow("pcl debug build, upper case") << "PCL_COMMOND.DLL" << true;
    QTest::newRow("pcl release build") << "pcl_common.dll" << false;
    QTest::newRow("vtk debug build") << "vtkCommonCore-9.1d.dll" << true;
    QTest::newRow("vtk debug build, mixed case") << "VtkRenderingD.Dll" << true;
    QTest::newRow("vtk release build") << "vtkCommonCore-9.1.dll" << false;
    // Ends in d.dll, but pcl isn't at the start of the name.
    QTest::newRow("pcl in the middle") << "libpcl_iod.dll" << false;
    QTest::newRow("pcl debug import library") << "pcl_commond.lib" << false;
    QTest::newRow("opencv release build") << "opencv_world452.dll" << false;
    // A trailing d alone isn't enough without the pcl or vtk prefix.
    QTest::newRow("other debug build") << "Qt5Cored.dll" << false;
    QTest::newRow("listed name in other case") << "OnnxRuntime.dll" << false;
    QTest::newRow("listed name, all capitals") << "TENSORFLOW.DLL" << false;
    // The whole name has to match, not just its beginning.
    QTest::newRow("listed name with more after it") << "tensorflow.dll.bak" << false;
}

void DebugPruningTest::pruningDecidesByFileName()
{
    QFETCH(QString, fileName);
    QFETCH(bool, removed);

    QTemporaryDir temp;
    writeFile(temp.path(), fileName);

    CollectingLog log;
    pruneDebugLibraries(temp.path(), log);

    QCOMPARE(QFileInfo::exists(temp.path() + "/" + fileName), !removed);
    // A kept file leaves no trace in the log, and a removed one is logged with the spelling it has
    // on disk.
    QCOMPARE(log.lines, removed ? QStringList{"remove " + fileName} : QStringList{});
}

void DebugPruningTest::pruningLogsRemovalsInNameOrderAndStaysInTheFolder()
{
    QTemporaryDir temp;
    const QString folder = temp.path() + "/RuntimeEnv";
    // Created out of order on purpose. Two entries test the limits: a listed name one level down,
    // and a folder whose own name fits the pcl pattern.
    for (const char *name : {"tensorflow.dll", "VTKxd.dll", "Alpha.dll", "mklml.dll", "pcl_iod.dll",
                             "sub/tensorflow.dll", "pcl_kept_folderd.dll/inner.txt"})
        writeFile(folder, name);

    CollectingLog log;
    pruneDebugLibraries(folder, log);

    // The order ignores case; sorted by character code, VTKxd.dll would come first because
    // capitals precede small letters.
    QCOMPARE(log.lines, QStringList({"remove mklml.dll", "remove pcl_iod.dll", "remove tensorflow.dll",
                                     "remove VTKxd.dll"}));
    QCOMPARE(entries(folder), QStringList({"Alpha.dll", "pcl_kept_folderd.dll/", "pcl_kept_folderd.dll/inner.txt",
                                           "sub/", "sub/tensorflow.dll"}));
}

void DebugPruningTest::refusedRemovalIsReportedAsFailed()
{
    QTemporaryDir temp;
    writeFile(temp.path(), "nvinfer.dll");
    writeFile(temp.path(), "paddle2onnx.dll");
    writeFile(temp.path(), "tensorflow.dll");

    // Held until the test ends, so the file stays locked while pruning runs. Declared after temp,
    // it is destroyed before the folder is cleaned up.
    const ImmutableFile locked(temp.path() + "/nvinfer.dll");
    if (!locked.isSet())
        QSKIP("this file system or user cannot mark a file immutable");

    CollectingLog log;
    const QStringList notRemoved = pruneDebugLibraries(temp.path(), log);

    // The locked file comes first in name order, so the two removals after it prove that a failure
    // doesn't stop the run.
    QCOMPARE(log.lines,
             QStringList({"remove nvinfer.dll failed", "remove paddle2onnx.dll", "remove tensorflow.dll"}));
    // The returned list holds the bare file name, without the log's wording.
    QCOMPARE(notRemoved, QStringList({"nvinfer.dll"}));
    QCOMPARE(entries(temp.path()), QStringList({"nvinfer.dll"}));
}

void DebugPruningTest::readOnlyLibraryIsStillRemoved()
{
    QTemporaryDir temp;
    writeFile(temp.path(), "onnxruntime.dll");
    // Windows refuses to delete a file marked read-only, whereas on Unix the folder's permissions
    // decide. The removal has to work on both.
    QVERIFY(QFile::setPermissions(temp.path() + "/onnxruntime.dll", QFileDevice::ReadOwner | QFileDevice::ReadUser));

    CollectingLog log;
    QCOMPARE(pruneDebugLibraries(temp.path(), log), QStringList());

    QCOMPARE(log.lines, QStringList({"remove onnxruntime.dll"}));
    QCOMPARE(entries(temp.path()), QStringList());
}

void DebugPruningTest::pruningAMissingFolderDoesNothing()
{
    QTemporaryDir temp;
    // Only the path is built. Pruning must neither log anything nor create the folder.
    const QString folder = temp.path() + "/missing";

    CollectingLog log;
    pruneDebugLibraries(folder, log);

    QVERIFY(log.lines.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
}

// Needs no GUI application object, so the test runs without a display.
QTEST_GUILESS_MAIN(DebugPruningTest)
#include "tst_debugpruning.moc"
