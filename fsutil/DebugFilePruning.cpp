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

bool isDebugBuildOfPclOrVtk(const QString &fileName)
{
    return (fileName.startsWith(QLatin1String("pcl"), Qt::CaseInsensitive)
            || fileName.startsWith(QLatin1String("vtk"), Qt::CaseInsensitive))
        && fileName.endsWith(QLatin1String("d.dll"), Qt::CaseInsensitive);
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

void pruneDebugLibraries(const QString &folderPath, LogSink &log)
{
    const QDir folder(folderPath);
    if (!QFileInfo(folderPath).isDir())
        return;

    const QStringList files = folder.entryList(QDir::Files);
    for (const QString &name : files) {
        if (!isPrunedLibrary(name))
            continue;
        QFile::remove(folder.absoluteFilePath(name));
        log.appendLine(QStringLiteral("remove ") + name);
    }
}
