#include "packaging/ToolStep.h"

#include "tools/ProgressSink.h"

ToolCall namedToolCall(PackagingContext &context, const QString &name, const ToolInvocation &invocation,
                       int highestSuccessCode)
{
    return {invocation, [&context, name, highestSuccessCode](const ToolOutcome &ended) {
                if (ended.succeeded(highestSuccessCode))
                    return name + QStringLiteral(" success.");
                // The run says it was cancelled, once, when it unwinds. A
                // Ctrl+C in a console reaches the tool too, which may then die
                // before the job stops it: that end is the cancellation's as well.
                if (ended.end == ToolOutcome::End::Cancelled || context.cancelled())
                    return QString();
                context.failedSteps.append(name);
                return name + QStringLiteral(" failed: ") + ended.failureReason();
            }};
}

JobStep namedToolStep(PackagingContext &context, const QString &name,
                      std::function<std::optional<ToolInvocation>()> invocation, int highestSuccessCode,
                      std::function<void(bool)> succeeded)
{
    return JobStep::toolStep(
        [&context, name, invocation, highestSuccessCode]() -> std::optional<ToolCall> {
            const std::optional<ToolInvocation> tool = invocation();
            if (!tool)
                return std::nullopt;
            // A tool says nothing of how far it is: its stage is only named.
            context.progress().beginStage(name);
            return namedToolCall(context, name, *tool, highestSuccessCode);
        },
        [succeeded, highestSuccessCode](const ToolOutcome &outcome) {
            if (succeeded)
                succeeded(outcome.succeeded(highestSuccessCode));
            return StageEnd::GoOn;
        });
}
