#include "packaging/Preconditions.h"

#include "packaging/PackageXmlStamping.h"
#include "packaging/PayloadAssembly.h"
#include "packaging/StagingContents.h"
#include "packaging/StagingGuard.h"
#include "packaging/StagingLayout.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The product's package.xml is stamped after the emptying, from the
// template copied in; a template that cannot be read would end the run with
// the previous release gone, so it is read here first.
template<typename Missing>
void productPackageXmlReads(PackagingContext &context, const QString &templates, const Missing &missing)
{
    // The templates folder is laid out as the staging folder it is copied to.
    const QStringList problem = packageXmlProblem(StagingLayout(templates).packageXml);
    if (problem.isEmpty())
        return;
    missing(problem.constFirst(), FocusTarget::ProjectPicker);
    for (int i = 1; i < problem.size(); ++i)
        context.log().appendLine(problem.at(i));
}

// Every file and folder the run reads, checked before the staging folder is
// emptied: a mistyped path must not cost a good earlier tree. Each missing
// one gets its line; the focus goes to the first one's picker.
bool inputsAreThere(PackagingContext &context)
{
    bool allThere = true;
    const auto missing = [&](const QString &line, FocusTarget picker) {
        if (allThere)
            context.focus = picker;
        allThere = false;
        context.log().appendLine(line);
    };

    const PackagingInputs &inputs = context.inputs;
    if (!QFileInfo(inputs.productExecutable).isFile())
        missing(QStringLiteral("找不到Starlingcraft.exe：%1").arg(inputs.productExecutable), FocusTarget::ProductPicker);
    if (!QFileInfo(inputs.projectFile).isFile())
        missing(QStringLiteral("找不到KORPA.pro：%1").arg(inputs.projectFile), FocusTarget::ProjectPicker);
    if (!allThere)
        return false;

    const QString templates = joinPath(context.sourceTree, QStringLiteral("AuxiliaryProgram/Installer"));
    const QString configTemplate = joinPath(templates, QStringLiteral("config/config.xml"));
    const QString packageTemplates = joinPath(templates, QStringLiteral("packages"));
    if (!QFileInfo(configTemplate).isFile())
        missing(QStringLiteral("找不到安装程序模板：%1").arg(configTemplate), FocusTarget::ProjectPicker);
    if (!QFileInfo(packageTemplates).isDir())
        missing(QStringLiteral("找不到安装程序模板：%1").arg(packageTemplates), FocusTarget::ProjectPicker);
    else
        productPackageXmlReads(context, templates, missing);

    QStringList folders;
    const auto readFrom = [&folders](const QString &folder) {
        if (!folders.contains(folder))
            folders.append(folder);
    };
    for (const PayloadFile &file : payloadFileList(context.productFolder, context.sourceTree, inputs.qtBinFolder)) {
        // The Qt bin folder was checked with the tools before the run.
        if (file.sourceFolder != inputs.qtBinFolder)
            readFrom(file.sourceFolder);
    }
    for (const PayloadTree &tree : payloadTreeList(context.productFolder, context.sourceTree))
        readFrom(tree.sourceFolder);
    for (const QString &folder : qAsConst(folders)) {
        // The picker whose choice leads to the folder.
        const FocusTarget picker =
            folder.startsWith(context.sourceTree) ? FocusTarget::ProjectPicker : FocusTarget::ProductPicker;
        if (!QFileInfo(folder).isDir())
            missing(QStringLiteral("找不到文件夹：%1").arg(folder), picker);
    }
    return allThere;
}

// What the operator calls each folder the staging folder must keep clear of.
QString protectedFolderName(StagingRuling::Kind kind)
{
    switch (kind) {
    case StagingRuling::Kind::SourceTree:
        return QStringLiteral("源代码文件夹");
    case StagingRuling::Kind::ProductBuild:
        return QStringLiteral("Starlingcraft的构建文件夹");
    case StagingRuling::Kind::ProductInput:
        return QStringLiteral("打包要读取的文件夹");
    case StagingRuling::Kind::QtBinFolder:
        return QStringLiteral("QT bin目录");
    case StagingRuling::Kind::QtifwBinFolder:
        return QStringLiteral("QtIFW bin目录");
    case StagingRuling::Kind::WorkingFolder:
        return QStringLiteral("工作文件夹（settings.ini所在）");
    case StagingRuling::Kind::ProgramFolder:
        return QStringLiteral("本程序所在的文件夹");
    case StagingRuling::Kind::HomeFolder:
        return QStringLiteral("用户文件夹");
    case StagingRuling::Kind::Share:
        return QStringLiteral("服务器上的共享文件夹");
    case StagingRuling::Kind::ArchiveCache:
        return QStringLiteral("压缩包缓存文件夹");
    case StagingRuling::Kind::None:
        break;
    }
    return QString();
}

QString refusalLine(const QString &staging, const StagingRuling &ruling)
{
    const QString folder = QDir::cleanPath(ruling.protectedFolder);
    const QString name = protectedFolderName(ruling.kind);
    switch (ruling.relation) {
    case StagingRuling::Relation::Is:
        return QStringLiteral("打包文件夹不安全，不能清空：%1 就是%2 %3").arg(staging, name, folder);
    case StagingRuling::Relation::Holds:
        return QStringLiteral("打包文件夹不安全，不能清空：%1 包含%2 %3").arg(staging, name, folder);
    case StagingRuling::Relation::LiesIn:
        return QStringLiteral("打包文件夹不安全，不能清空：%1 位于%2 %3 之中").arg(staging, name, folder);
    case StagingRuling::Relation::None:
        break;
    }
    if (ruling.isRoot)
        return QStringLiteral("打包文件夹不安全，不能清空：%1 是根目录").arg(staging);
    return QStringLiteral("打包文件夹不安全，不能清空：%1").arg(staging);
}

// A folder picked or typed by mistake holds someone's files, and nothing
// about it says so to the guard: only a folder a run made, or an empty
// one, is emptied without the operator's word.
StageEnd checkStagingContents(PackagingContext &context)
{
    const StagingContents contents = inspectStagingContents(context.layout);
    if (contents.mayBeEmptied() || context.world.emptyUnrecognisedStaging) {
        context.stagingAccepted = true;
        return StageEnd::GoOn;
    }
    context.focus = FocusTarget::StagingPicker;
    context.unrecognisedStaging = contents;
    QString named = contents.firstEntries.join(QStringLiteral("、"));
    if (contents.entryCount > contents.firstEntries.size())
        named += QStringLiteral("……");
    context.log().appendLine(QStringLiteral("打包文件夹里不是以前打包留下的文件，没有清空：%1（共%2项：%3）")
                                 .arg(context.inputs.stagingFolder, QString::number(contents.entryCount), named));
    return StageEnd::EndRun;
}

} // namespace

StageEnd checkPreconditions(PackagingContext &context)
{
    context.progress().beginStage(QStringLiteral("检查"));
    if (context.inputs.productExecutable.isEmpty()) {
        context.focus = FocusTarget::ProductPicker;
        context.log().appendLine(QStringLiteral("请先选择Starlingcraft.exe"));
        return StageEnd::EndRun;
    }
    if (context.inputs.projectFile.isEmpty()) {
        context.focus = FocusTarget::ProjectPicker;
        context.log().appendLine(QStringLiteral("请先选择KORPA.pro"));
        return StageEnd::EndRun;
    }
    if (!inputsAreThere(context))
        return StageEnd::EndRun;

    // Emptying the wrong folder loses data, so the folder is judged first.
    const QString &staging = context.inputs.stagingFolder;
    const HostFolders &host = context.world.host;
    QStringList productInputs{context.productFolder, pluginBuildFolder(context.productFolder)};
    for (const PayloadFile &file : payloadFileList(context.productFolder, context.sourceTree, context.inputs.qtBinFolder))
        productInputs.append(file.sourceFolder);
    const ProtectedFolders protectedFolders{
        context.sourceTree,
        // The build that holds the product's release folder, its plug-ins
        // and the auxiliary programs.
        joinPath(context.productFolder, QStringLiteral("../..")),
        productInputs,
        context.inputs.qtBinFolder,
        context.inputs.qtifwBinFolder,
        host.working,
        host.program,
        host.home,
        // A share that is not set is passed over.
        {context.world.pluginShareFolder, context.world.releaseShareFolder},
        context.world.archiveCacheFolder,
    };
    const StagingRuling ruling = ruleOnStagingFolder(staging, protectedFolders);
    switch (ruling.verdict) {
    case StagingVerdict::Safe:
        return checkStagingContents(context);
    case StagingVerdict::NotSet:
        context.focus = FocusTarget::StagingPicker;
        context.log().appendLine(QStringLiteral("请先设置打包文件夹"));
        return StageEnd::EndRun;
    case StagingVerdict::Unsafe:
        context.focus = FocusTarget::StagingPicker;
        context.log().appendLine(refusalLine(staging, ruling));
        return StageEnd::EndRun;
    }
    // A verdict nobody handled must not let the folder be emptied.
    return StageEnd::EndRun;
}
