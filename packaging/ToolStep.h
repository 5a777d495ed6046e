#pragma once

#include "packaging/PackagingContext.h"
#include "tools/ToolRunner.h"

#include <functional>
#include <optional>

// One tool of the run, reported as "<name> success." or, when it could not
// start, timed out, crashed or exited above highestSuccessCode,
// "<name> failed: <reason>"; a failed tool is remembered by its name.
ToolCall namedToolCall(PackagingContext &context, const QString &name, const ToolInvocation &invocation,
                       int highestSuccessCode = 0);

// A step that runs one such tool. invocation is asked when the step is
// reached; none passes the step over. succeeded hears whether it did.
JobStep namedToolStep(PackagingContext &context, const QString &name,
                      std::function<std::optional<ToolInvocation>()> invocation, int highestSuccessCode = 0,
                      std::function<void(bool)> succeeded = {});
