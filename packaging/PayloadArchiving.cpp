#include "packaging/PayloadArchiving.h"

#include "packaging/InstallerCompression.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// Windows starts a program with at most 32,767 characters of command line.
constexpr int longestCommandLine = 32000;

// The archive's entries are named from the folder each source is in, the
// part's, so that they unpack at their paths below the payload; repogen
// gives its archiver full paths the same way.
QStringList archivegenArguments(const QString &level, const PayloadSplit &split, int index)
{
    QStringList arguments{QStringLiteral("-c"), level, split.archive(index)};
    for (const QString &entry : split.topEntries(index))
        arguments.append(joinPath(split.partFolder(index), entry));
    return arguments;
}

// Why a part's archivegen could not be started, before anything moves: a
// payload with thousands of entries at its top would not fit one command
// line.
std::optional<QString> tooLongForOneStart(const QString &archivegen, const PayloadSplit &split)
{
    for (int i = 0; i < split.partCount(); ++i) {
        const QStringList arguments = archivegenArguments(QStringLiteral("5"), split, i);
        if (archivegen.size() + arguments.join(QLatin1Char(' ')).size() + 3 * arguments.size() > longestCommandLine)
            return QStringLiteral("%1 entries at the top of data are too many for one command line")
                .arg(split.topEntries(i).size());
    }
    return std::nullopt;
}

QString archiveName(const PayloadSplit &split, int index)
{
    return QFileInfo(split.archive(index)).fileName();
}

// Runs on the worker: finds archivegen and moves the payload's files into
// their parts.
StageEnd splitPayload(PackagingContext &context)
{
    if (context.archiveParts < 2 || !(context.world.online || context.world.offline))
        return StageEnd::GoOn;
    const QString bin = context.inputs.qtifwBinFolder;
    // Found the way the system starts it, with ".exe" on Windows.
    context.archivegen = QStandardPaths::findExecutable(QStringLiteral("archivegen"), {bin});
    if (context.archivegen.isEmpty()) {
        context.log().appendLine(QStringLiteral("没有找到archivegen：%1，改由安装工具自己压缩安装内容")
                                     .arg(QDir::toNativeSeparators(joinPath(bin, QStringLiteral("archivegen")))));
        return StageEnd::GoOn;
    }
    const StagingLayout &layout = context.layout;
    const PayloadContents contents = payloadContents(layout.payload);
    const QVector<PayloadPart> parts = balancedParts(contents.files, context.archiveParts);
    if (parts.isEmpty())
        return StageEnd::GoOn;
    PayloadSplit split(layout, contents, parts);
    const std::optional<QString> tooLong = tooLongForOneStart(context.archivegen, split);
    const QString failure = tooLong ? *tooLong : split.moveIntoParts(context.stopCheck());
    if (!failure.isEmpty()) {
        context.log().appendLine(QStringLiteral("安装内容未能分成%1个部分（%2），改由安装工具自己压缩安装内容")
                                     .arg(QString::number(parts.size()), failure));
        return StageEnd::GoOn;
    }
    context.payloadSplit = split;
    return StageEnd::GoOn;
}

// Runs on the job's thread: one archivegen per part, all at once.
QVector<ToolCall> archivegenCalls(PackagingContext &context)
{
    const PayloadSplit &split = context.payloadSplit;
    QVector<ToolCall> calls;
    if (split.isEmpty())
        return calls;
    const QString level = QString::number(archiveLevel(context.world.compression));
    // The parts take about as long as each other, so the archives done of
    // all of them say how far the stage is.
    ProgressSink &progress = context.progress();
    progress.beginStage(QStringLiteral("archivegen"));
    progress.setStageTotal(split.partCount());
    for (int i = 0; i < split.partCount(); ++i) {
        const QString name = archiveName(split, i);
        context.log().appendLine(QStringLiteral("archivegen %1 开始压缩：%2个文件，%3")
                                     .arg(name, QString::number(split.part(i).files.size()),
                                          megabytes(split.part(i).bytes)));
        // Not in the part's folder: a folder a process works in cannot be
        // removed on Windows while anything of that process is left.
        const ToolInvocation invocation{context.archivegen, archivegenArguments(level, split, i),
                                        context.layout.root, context.world.limits.archiveMs};
        // Only success has a line of its own: the first failure says what
        // becomes of the payload, once, when every part has ended.
        calls.append({invocation, [name, &progress](const ToolOutcome &outcome) {
                          progress.advance(1);
                          return outcome.succeeded() ? QStringLiteral("archivegen %1 success.").arg(name) : QString();
                      }});
    }
    return calls;
}

StageEnd archivegenEnded(PackagingContext &context, const QVector<ToolOutcome> &outcomes)
{
    const auto failed = std::find_if(outcomes.cbegin(), outcomes.cend(), [](const ToolOutcome &outcome) {
        return !outcome.succeeded() && outcome.end != ToolOutcome::End::Cancelled;
    });
    const bool allSucceeded = std::all_of(outcomes.cbegin(), outcomes.cend(),
                                          [](const ToolOutcome &outcome) { return outcome.succeeded(); });
    context.payloadArchived = allSucceeded;
    // The run says it was cancelled, once, when it unwinds.
    if (!allSucceeded && !context.cancelled() && failed != outcomes.cend()) {
        const int index = static_cast<int>(failed - outcomes.cbegin());
        context.log().appendLine(QStringLiteral("archivegen %1 未成功（%2），改由安装工具自己压缩安装内容")
                                     .arg(archiveName(context.payloadSplit, index), failed->failureReason()));
    }
    return StageEnd::GoOn;
}

// Runs on the worker: the archives stay and the files they hold go, or
// the files go back and the archives go.
StageEnd settlePayload(PackagingContext &context)
{
    PayloadSplit &split = context.payloadSplit;
    if (split.isEmpty())
        return StageEnd::GoOn;
    if (context.payloadArchived) {
        split.removePartFolders();
    } else {
        const QStringList left = split.moveBack();
        if (!left.isEmpty()) {
            context.log().appendLine(QStringLiteral("安装内容未能全部移回data：%1个文件仍在%2")
                                         .arg(QString::number(left.size()),
                                              QDir::toNativeSeparators(context.layout.payloadParts)));
            context.failedSteps.append(QStringLiteral("恢复安装内容"));
        }
    }
    split = PayloadSplit();
    return StageEnd::GoOn;
}

} // namespace

QVector<JobStep> payloadArchiveSteps(PackagingContext &context)
{
    return {
        JobStep::files([&context] { return splitPayload(context); }),
        JobStep::toolGroupStep([&context] { return archivegenCalls(context); },
                               [&context](const QVector<ToolOutcome> &outcomes) {
                                   return archivegenEnded(context, outcomes);
                               }),
        JobStep::files([&context] { return settlePayload(context); }),
    };
}
