#pragma once

#include "packaging/PackagingContext.h"

#include <QVector>

// One file of the product that goes into the payload folder by itself.
struct PayloadFile
{
    QString fileName;
    QString sourceFolder;
};

// The six single files of the payload, in copy order.
QVector<PayloadFile> payloadFileList(const QString &productFolder, const QString &sourceTree,
                                     const QString &qtBinFolder);

// One folder of the product that goes into the payload folder as a tree.
struct PayloadTree
{
    QString sourceFolder;
    QString targetName;  // below the payload folder
    QString pattern;
};

// The three trees of the payload, in copy order: translations, simulator
// camera data and the build's plug-ins.
QVector<PayloadTree> payloadTreeList(const QString &productFolder, const QString &sourceTree);

// The product build's plug-in folder, beside the product's own folder.
QString pluginBuildFolder(const QString &productFolder);

// The steps that fill the payload folder: the product's single files and the
// runtime binaries of the source tree, the Qt runtime deployed by
// windeployqt, then translations, simulator camera data and the build's
// plug-ins. None of them ends the run.
QVector<JobStep> payloadSteps(PackagingContext &context);
