#pragma once

#include "packaging/PackagingContext.h"
#include "tools/ToolRunner.h"

// Runs one tool of the run and reports it as "<name> success." or, when it
// could not start, timed out, crashed or exited above highestSuccessCode,
// "<name> failed: <reason>"; a failed tool is remembered by its name.
// Returns whether the tool succeeded.
bool runToolStep(PackagingContext &context, const QString &name, const ToolInvocation &invocation,
                 int highestSuccessCode = 0);
