#include "packaging/ToolStep.h"

bool runToolStep(PackagingContext &context, const QString &name, const ToolInvocation &invocation,
                 int highestSuccessCode)
{
    const ToolOutcome outcome = context.world.tools.run(invocation, [&](const ToolOutcome &ended) {
        if (ended.succeeded(highestSuccessCode))
            return name + QStringLiteral(" success.");
        // The run says it was cancelled, once, when it unwinds. A Ctrl+C in a
        // console reaches the tool too, which may then die before the
        // request is seen: that end is the cancellation's as well.
        if (ended.end == ToolOutcome::End::Cancelled || context.cancelled())
            return QString();
        context.failedSteps.append(name);
        return name + QStringLiteral(" failed: ") + ended.failureReason();
    });
    return outcome.succeeded(highestSuccessCode);
}
