#include "packaging/VersionStamping.h"

#include "packaging/PackageXmlStamping.h"
#include "tools/LogSink.h"

StageEnd stampVersion(PackagingContext &context)
{
    const QString sourceVersion = context.world.sourceVersion(context.sourceTree);
    if (sourceVersion.isEmpty()) {
        context.log().appendLine(QStringLiteral("获取源代码版本失败"));
        return StageEnd::EndRun;
    }
    context.versionString = QStringLiteral("V1.5.") + sourceVersion;
    const bool stamped = stampPackageXml(joinPath(context.metaFolder, QStringLiteral("package.xml")),
                                         context.versionString, context.world.today, context.log());
    return stamped ? StageEnd::GoOn : StageEnd::EndRun;
}
