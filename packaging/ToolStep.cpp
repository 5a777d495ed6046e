#include "packaging/ToolStep.h"

void runToolStep(PackagingContext &context, const QString &name, const ToolInvocation &invocation,
                 int highestSuccessCode)
{
    context.world.tools.run(invocation, [&](const ToolOutcome &outcome) {
        if (outcome.succeeded(highestSuccessCode))
            return name + QStringLiteral(" success.");
        // The run says it was cancelled, once, when it unwinds.
        if (outcome.end == ToolOutcome::End::Cancelled)
            return QString();
        context.failedSteps.append(name);
        return name + QStringLiteral(" failed: ") + outcome.failureReason();
    });
}
