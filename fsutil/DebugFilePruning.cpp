/*
 * Deletes unwanted runtime libraries from one folder, choosing them purely by file name. Each
 * listed name is tested against a prefix-and-suffix rule and then a fixed table; a match is
 * deleted, logged, and collected for the caller if deletion fails.
 */
#include "fsutil/DebugFilePruning.h"

#include "tools/LogSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <array>

namespace {

const std::array<const char *, 16> prunedLibraryNames = {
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

// Both ends of the name must match: "vtkCommonCore-9.0d.dll" qualifies, while "pcl_common.dll"
// does not, because it ends in "n.dll".
bool isDebugBuildOfPclOrVtk(const QString &fileName)
{
    return (fileName.startsWith(QLatin1String("pcl"), Qt::CaseInsensitive)
            || fileName.startsWith(QLatin1String("vtk"), Qt::CaseInsensitive))
        && fileName.endsWith(QLatin1String("d.dll"), Qt::CaseInsensitive);
}

// A runtime copied with its attributes may carry a read-only mark, which
// Windows honours on removal.
bool removeLibrary(const QString &path)
{
    if (QFile::remove(path))
        return true;
    const QFile::Permissions permissions = QFile::permissions(path);
    // A file its owner may already write failed for some other reason, so a second attempt is made
    // only after the write permission was missing and could be added.
    if (permissions.testFlag(QFileDevice::WriteOwner) || !QFile::setPermissions(path, permissions | QFileDevice::WriteOwner))
        return false;
    return QFile::remove(path);
}

} // namespace

bool isPrunedLibrary(const QString &fileName)
{
    if (isDebugBuildOfPclOrVtk(fileName))
        return true;
    for (const char *name : prunedLibraryNames) {
        if (fileName == QLatin1String(name))
            return true;
    }
    return false;
}

QStringList pruneDebugLibraries(const QString &folderPath, LogSink &log)
{
    QStringList notRemoved;
    const QDir folder(folderPath);
    // A missing folder gives an empty list and no log lines, the same result as a folder with
    // nothing to prune.
    if (!QFileInfo(folderPath).isDir())
        return notRemoved;

    // The names are collected before the first removal, so deleting files does not disturb the
    // loop.
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString &name : files) {
        if (!isPrunedLibrary(name))
            continue;
        if (removeLibrary(folder.absoluteFilePath(name))) {
            log.appendLine(QStringLiteral("remove ") + name);
        } else {
            log.appendLine(QStringLiteral("remove %1 failed").arg(name));
            notRemoved.append(name);
        }
    }
    return notRemoved;
}
