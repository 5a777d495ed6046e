/*
 * Gets the source version from git, judges it and writes it into the product's package.xml. The
 * steps hand it on through the context, so they have to run in order: query, check, stamp. The
 * stamp also needs the template already copied into the staging tree, since that is where its
 * package.xml lies.
 */
#include "packaging/VersionStamping.h"

#include "packaging/PackageXmlStamping.h"
#include "tools/GitVersion.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

// Blanks are refused only at the ends: "7 beta" passes, " 7" and "release/7" do not.
bool isUsableInFileName(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar character : text) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7f || forbidden.contains(character))
            return false;
    }
    return true;
}

JobStep sourceVersionStep(PackagingContext &context)
{
    return JobStep::toolStep(
        [&context] {
            context.progress().beginStage(QStringLiteral("版本号"));
            return std::optional<ToolCall>(ToolCall{sourceVersionQuery(context.sourceTree), {}});
        },
        [&context](const ToolOutcome &outcome) {
            context.sourceVersion = sourceVersionFrom(outcome, context.log());
            context.sourceVersionError = gitErrorText(outcome);
            // A failed query goes on as well: checkSourceVersion ends the run on an empty version
            // and logs the error text kept here.
            return StageEnd::GoOn;
        });
}

StageEnd checkSourceVersion(PackagingContext &context)
{
    const QString &sourceVersion = context.sourceVersion;
    if (sourceVersion.isEmpty()) {
        context.log().appendLine(QStringLiteral("获取源代码版本失败"));
        // "no tag", "not a git repository", "dubious ownership": the cure
        // differs, and only git knows which it was.
        if (!context.sourceVersionError.isEmpty())
            context.log().appendLine(context.sourceVersionError);
        return StageEnd::EndRun;
    }
    // The version names the installers, and a tag such as "release/7"
    // would send them into a folder that is not there.
    if (!isUsableInFileName(sourceVersion)) {
        context.log().appendLine(QStringLiteral("源代码版本不能用于文件名：%1").arg(sourceVersion));
        return StageEnd::EndRun;
    }
    return StageEnd::GoOn;
}

StageEnd stampVersion(PackagingContext &context)
{
    // Source version "7" gives "V1.5.7". The prefix adds no forbidden character, so checking the
    // source version alone covers the whole string.
    context.versionString = QStringLiteral("V1.5.") + context.sourceVersion;
    const bool stamped =
        stampPackageXml(context.layout.packageXml, context.versionString, context.world.today, context.log());
    return stamped ? StageEnd::GoOn : StageEnd::EndRun;
}
