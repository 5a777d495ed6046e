#pragma once

#include "packaging/PackagingContext.h"

// Asks git for the source version of the source tree; the answer is kept in
// the context for the stamp.
JobStep sourceVersionStep(PackagingContext &context);

// The source version must be there and fit in a file name before anything
// is removed from the staging folder; git's own words follow when it gave
// none.
StageEnd checkSourceVersion(PackagingContext &context);

// Forms the version string from the source version and stamps it with
// today's date into the product package's package.xml.
StageEnd stampVersion(PackagingContext &context);

// Whether a Windows file name can hold the text: no \ / : * ? " < > |, no
// control character, no blank at either end, not empty.
bool isUsableInFileName(const QString &text);
