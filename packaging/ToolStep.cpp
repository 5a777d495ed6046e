#include "packaging/ToolStep.h"

void runToolStep(PackagingContext &context, const QString &name, const ToolInvocation &invocation,
                 int highestSuccessCode)
{
    context.world.tools.run(invocation, [&](const ToolOutcome &outcome) {
        if (outcome.succeeded(highestSuccessCode))
            return name + QStringLiteral(" success.");
        context.failedSteps.append(name);
        return name + QStringLiteral(" failed: ") + outcome.failureReason();
    });
}
